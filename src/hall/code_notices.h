#pragma once
// What the hall does beyond showing a code in the numbers list:
//   - a desktop notice with the project, the number and the code
//     (freedesktop notifications over D-Bus, else the tray icon's message);
//   - the count of codes not yet copied in the hall's title: a code counts as
//     copied once the clipboard holds it (any copy command, a paste source
//     of the user's, or the auto-copy);
//   - auto-copy: the newest code goes to the clipboard, unless the user
//     changed the clipboard less than Timings().clipboardGuardMs ago;
//   - auto-release: a number that reaches the SMS time-out is released with
//     the request of "释放号码", once per use of its row.
// Each is switched by the [hall] options of client.ini (AppConfig().hall),
// read at the moment it applies, so the settings dialog takes effect at once.
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include "hall/number_list.h"
#include "hall/numbers_page.h"
#include "hall/sms_poller.h"

class QSystemTrayIcon;
class QWidget;

namespace lanxi {

// The row status after an auto-release.
inline constexpr const char* kAutoReleasedStatus = sms_text::kAutoReleased;

// Shows one notice. The desktop's implementation is DesktopNotifier; tests
// give their own to see the notice the hall would show.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void Show(const std::string& summary, const std::string& body) = 0;
};

// org.freedesktop.Notifications on the session bus (or `bus`); when there is
// no bus or no such service, the message of a tray icon (when the desktop has
// a tray).
class DesktopNotifier : public Notifier {
 public:
  DesktopNotifier();
  explicit DesktopNotifier(const QDBusConnection& bus);
  ~DesktopNotifier() override;
  void Show(const std::string& summary, const std::string& body) override;

 private:
  QDBusConnection bus_;
  // The fallback's icon, made on first use; shared with replies still due.
  std::shared_ptr<std::unique_ptr<QSystemTrayIcon>> tray_;
};

// The notice of one code: summary "验证码 " + code; body project, number.
struct CodeNotice {
  std::string summary;
  std::string body;
};
CodeNotice MakeCodeNotice(const std::string& projectName, const std::string& phone, const std::string& code);

// The hall's own part of the features above; lives on the GUI thread as a
// child of the hall window.
class CodeArrivals : public QObject {
  Q_OBJECT
 public:
  CodeArrivals(QWidget* hall, NumbersPage page, std::shared_ptr<Notifier> notifier);

  // The poller saw the SMS of `row` arrive with `code` (GUI thread).
  void Arrived(const NumberRow& row, const std::string& code);
  // The row reached the time-out: releases its number when auto-release is
  // on and this use of the row was not released yet. True when it sent the
  // release (the caller then writes kAutoReleasedStatus). Any thread.
  bool TimedOut(const NumberRow& row);

  // Codes that arrived and are not yet copied, of rows still in the list.
  int Uncopied();

 private:
  void ClipboardChanged();
  void UpdateTitle();
  std::string ProjectName(const std::string& projectId) const;

  QPointer<QWidget> hall_;
  NumbersPage page_;
  std::shared_ptr<Notifier> notifier_;
  std::string baseTitle_;
  struct Pending {
    RowIdentity row;
    std::string code;
  };
  std::vector<Pending> pending_;
  std::string ownClipboardText_;  // what auto-copy put there last
  std::chrono::steady_clock::time_point userClipboardChange_{};
  bool userChangedClipboard_ = false;
  std::mutex releasedMutex_;
  std::set<std::pair<std::uint64_t, std::string>> released_;  // row serial, number + take time
};

}  // namespace lanxi

namespace lanxi {

class HallWindow;

// Wires the features above into the hall: the "设置" button of page 0 opens
// HallOptionsDialog on `iniPath`, and the SMS poller's events reach the
// returned CodeArrivals (owned by the window). Call before the first activation.
CodeArrivals* AttachCodeNotices(HallWindow& hall, std::shared_ptr<Notifier> notifier, std::string iniPath);

}  // namespace lanxi
