/*
 * Drives the client through a demo login and saves PNG pictures of its windows. TakeScreenshots
 * fills the login window with the simulator's user account and captures the registration and
 * recovery windows. It then logs in and visits each hall page and two dialogs. WaitFor and
 * PumpDelay let loads finish and windows paint before Save grabs them. The first failed save or
 * missed hall wait returns 1.
 */
#include "app/screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstdio>

#include "business/profile_window.h"
#include "entry/recover_window.h"
#include "entry/register_window.h"
#include "hall/apply_project_window.h"
#include "hall/hall_window.h"
#include "simulator.h"
#include "ui/gui_thread.h"

namespace lanxi::app {
namespace {

bool Save(QWidget* window, const QString& path) {
  // grab renders the widget into a pixmap; if the picture is null or cannot be written, the path
  // is printed and false is returned.
  QPixmap picture = window->grab();
  if (picture.isNull() || !picture.save(path, "PNG")) {
    std::fprintf(stderr, "lanxi-client: could not save %s\n", qPrintable(path));
    return false;
  }
  std::printf("saved %s\n", qPrintable(path));
  return true;
}

// Waits on the GUI thread, letting the windows paint, until `done` or `ms` pass.
template <class F>
bool WaitFor(F done, int ms) {
  // Polls in 20 ms steps while events run, so 5000 ms means at most 250 checks. The final call
  // reports whether done held; some callers ignore it and take the picture anyway.
  for (int waited = 0; waited < ms && !done(); waited += 20) ui::PumpDelay(20);
  return done();
}

}  // namespace

int TakeScreenshots(LoginWindow::Options options, const sim::Simulator& sim, const std::string& dir) {
  const QString out = QString::fromStdString(dir);
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "lanxi-client: cannot create %s\n", dir.c_str());
    return 1;
  }
  std::string account, password;
  for (const auto& a : sim.DemoAccounts()) {
    // The first account with the user role is taken; without one, both fields stay empty.
    if (a.role == "用户") {
      account = a.account;
      password = a.password;
      break;
    }
  }

  QPointer<QWidget> hall;
  // Replaces the caller's hall opener so the hall window can be found later; the QPointer turns
  // null if the hall is deleted.
  options.openHall = [&hall](LoginWindow* login) { hall = OpenHall(login); };
  // login is a QPointer because closing the window deletes it, and the hall wait below relies on
  // that.
  QPointer<LoginWindow> login = new LoginWindow(options);
  login->setAttribute(Qt::WA_DeleteOnClose);
  login->show();
  login->Create();
  login->accountBox.SetText(account);
  login->passwordBox.SetText(password);
  ui::PumpDelay(300);
  if (!Save(login, out + "/login.png")) return 1;
  {
    // These windows live on the stack and are destroyed at the closing brace, before the login
    // goes on.
    RegisterWindow registration({});
    registration.show();
    registration.Create();
    WaitFor([&] { return registration.CaptchaFetchesRunning() == 0; }, 5000);
    ui::PumpDelay(100);
    if (!Save(&registration, out + "/register.png")) return 1;
    registration.tabs.SetCurrentPage(1);
    ui::PumpDelay(100);
    if (!Save(&registration, out + "/register-developer.png")) return 1;
    RecoverWindow recovery;
    recovery.show();
    ui::PumpDelay(100);
    if (!Save(&recovery, out + "/recover.png")) return 1;
  }

  login->Login();
  // The hall is ready once its first activation has closed the login window.
  if (!WaitFor([&] { return hall && hall->isVisible() && !login; }, 10000)) {
    std::fprintf(stderr, "lanxi-client: the demo login did not reach the service hall\n");
    return 1;
  }
  ui::PumpDelay(1000);  // the first page's loads
  if (!Save(hall, out + "/hall.png")) return 1;

  // Every page of the hall, each once its load has ended (the hall is enabled again).
  auto* hallWindow = qobject_cast<HallWindow*>(hall.data());
  if (!hallWindow) return 1;
  static const char* const kPageFiles[] = {"receive-sms",  "projects", "exclusive-docking", "public-docking",
                                           "sms-records",  "recharge", "recharge-records",  "profile"};
  // The count 8 matches kPageFiles. The hall is disabled while a page loads, so each picture waits
  // until the hall is enabled again.
  for (int page = 0; page < 8; ++page) {
    hallWindow->frame.pages.SetCurrentPage(page);
    ui::PumpDelay(300);
    WaitFor([&] { return hall && hall->isEnabled(); }, 10000);
    ui::PumpDelay(300);
    if (!hall || !Save(hall, out + "/hall-" + kPageFiles[page] + ".png")) return 1;
  }
  {
    ProfileWindow profile(hall);
    profile.show();
    ui::PumpDelay(100);
    if (!Save(&profile, out + "/profile-window.png")) return 1;
  }
  {
    ApplyProjectWindow apply({}, hall);
    // The window flag makes the dialog its own top-level window even though the hall is its
    // parent, so it shows and grabs as a separate window.
    apply.setWindowFlag(Qt::Window);
    apply.show();
    ui::PumpDelay(100);
    if (!Save(&apply, out + "/apply-project.png")) return 1;
  }
  return 0;
}

}  // namespace lanxi::app
