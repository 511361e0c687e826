/*
 * Carries out the hall's reactions to the SMS poller's events. AttachCodeNotices makes a
 * CodeArrivals as the hall's child, adds the settings button and points the hall's codeArrived and
 * numberTimedOut hooks at it. Each arriving code is kept as pending, announced through the
 * Notifier, perhaps copied, and counted in the title. Clipboard changes drop the pending codes the
 * clipboard now contains, and tell the user's copies from the auto-copy's. TimedOut may run on any
 * thread, so its set of released row uses sits under a mutex.
 */
#include "hall/code_notices.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusMessage>
#include <QIcon>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QPushButton>
#include <QWidget>

#include "hall/hall_options_dialog.h"
#include "hall/hall_window.h"
#include "ui/widgets.h"

#include "core/config.h"
#include "core/text.h"
#include "core/timing.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {
const char* const kAppName = "岚汐短信验证码平台";
const char* const kBus = "org.freedesktop.Notifications";
const char* const kBusPath = "/org/freedesktop/Notifications";
constexpr int kNoticeMs = 10000;  // how long the desktop shows a notice
}  // namespace

CodeNotice MakeCodeNotice(const std::string& projectName, const std::string& phone, const std::string& code) {
  // For example, code 4821 for number 13800000000 gives summary "验证码 4821" and body "<project>
  // 13800000000", with two spaces between project and number.
  return {"验证码 " + code, projectName + "  " + phone};
}

namespace {
void ShowInTray(const std::shared_ptr<std::unique_ptr<QSystemTrayIcon>>& holder, const std::string& summary,
                const std::string& body) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  std::unique_ptr<QSystemTrayIcon>& tray = *holder;
  // The tray icon is made on the first notice that needs it, then shown and kept for later ones.
  if (!tray) {
    tray = std::make_unique<QSystemTrayIcon>(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation));
    tray->setToolTip(QString::fromUtf8(kAppName));
    tray->show();
  }
  tray->showMessage(QString::fromStdString(summary), QString::fromStdString(body), QSystemTrayIcon::Information,
                    kNoticeMs);
}
}  // namespace

DesktopNotifier::DesktopNotifier() : DesktopNotifier(QDBusConnection::sessionBus()) {}
DesktopNotifier::DesktopNotifier(const QDBusConnection& bus)
    : bus_(bus), tray_(std::make_shared<std::unique_ptr<QSystemTrayIcon>>()) {}
DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::Show(const std::string& summary, const std::string& body) {
  QDBusConnection& bus = bus_;
  // Falls back to the tray when there is no session bus or no notification service registered on
  // it.
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kBus).value()) {
    ShowInTray(tray_, summary, body);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kBus, kBusPath, kBus, "Notify");
  // Notify's arguments in freedesktop order: app name, replaces-id 0 (a new notice), no icon,
  // summary, body, no actions, no hints, and the time-out in ms.
  call << QString::fromUtf8(kAppName) << 0u << QString() << QString::fromStdString(summary)
       << QString::fromStdString(body) << QStringList() << QVariantMap() << kNoticeMs;
  // Asynchronous: a slow notification service never holds up the window.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [tray = tray_, watcher, summary, body] {
    // A Notify call that fails still reaches the user through the tray. The watcher deletes itself
    // either way.
    if (watcher->isError()) ShowInTray(tray, summary, body);
    watcher->deleteLater();
  });
}

CodeArrivals::CodeArrivals(QWidget* hall, NumbersPage page, std::shared_ptr<Notifier> notifier)
    : QObject(hall), hall_(hall), page_(std::move(page)), notifier_(std::move(notifier)) {
  // The title at attach time is the base that UpdateTitle later extends with the count.
  baseTitle_ = hall->windowTitle().toStdString();
  if (QGuiApplication::clipboard())
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &CodeArrivals::ClipboardChanged);
}

std::string CodeArrivals::ProjectName(const std::string& projectId) const {
  const ChooserProject chooser = CurrentProject(page_);
  // The readable name is used only when the chooser still shows this project. Otherwise, or when
  // no name is found, the result is "项目" plus the id.
  if (chooser.idText == projectId) {
    const std::string name = TextBetween(chooser.item, "]", " - [价格]");
    if (!name.empty()) return name;
  }
  return "项目" + projectId;
}

void CodeArrivals::Arrived(const NumberRow& row, const std::string& code) {
  // An empty code is neither counted nor announced.
  if (code.empty()) return;
  pending_.push_back({row.id, code});
  const HallOptions options = AppConfig().hall;
  if (options.notifyCodes && notifier_) {
    const CodeNotice notice = MakeCodeNotice(ProjectName(row.Cell(numcol::kProjectId)), row.Cell(numcol::kPhone), code);
    notifier_->Show(notice.summary, notice.body);
  }
  if (options.autoCopy) {
    const auto sinceUser = std::chrono::steady_clock::now() - userClipboardChange_;
    // Copies unless the user changed the clipboard recently. With a guard of 3000 ms and a user
    // copy 1 s earlier, the code stays off the clipboard but still counts as uncopied.
    if (!userChangedClipboard_ || sinceUser >= std::chrono::milliseconds(Timings().clipboardGuardMs)) {
      // Recorded first, so the dataChanged this setText causes is not taken for the user's.
      ownClipboardText_ = code;
      if (QGuiApplication::clipboard()) QGuiApplication::clipboard()->setText(QString::fromStdString(code));
    }
  }
  UpdateTitle();
}

void CodeArrivals::ClipboardChanged() {
  const std::string text = QGuiApplication::clipboard()->text().toStdString();
  // A change whose text differs from the auto-copy's, or that comes when no auto-copy is
  // outstanding, counts as the user's.
  if (text != ownClipboardText_ || ownClipboardText_.empty()) {
    userChangedClipboard_ = true;
    userClipboardChange_ = std::chrono::steady_clock::now();
  }
  // Cleared after every change, so only the first change after an auto-copy can be recognized as
  // its own.
  ownClipboardText_.clear();
  // A pending code counts as copied when it appears anywhere in the clipboard text.
  if (!text.empty())
    std::erase_if(pending_, [&](const Pending& p) { return Contains(text, p.code); });
  UpdateTitle();
}

int CodeArrivals::Uncopied() {
  // Rows released, blacklisted or reused since no longer count.
  std::vector<RowIdentity> present;
  for (const NumberRow& r : page_.numbers.ReadAll()) present.push_back(r.id);
  // Drops pending codes whose row identity is no longer in the list, so rows released or reused
  // since stop counting.
  std::erase_if(pending_, [&](const Pending& p) {
    return std::find(present.begin(), present.end(), p.row) == present.end();
  });
  return static_cast<int>(pending_.size());
}

void CodeArrivals::UpdateTitle() {
  if (!hall_) return;
  const int n = Uncopied();
  // With 2 uncopied codes the title becomes the base title + " (2个验证码未复制)". With none it returns
  // to the base title.
  const std::string title = n > 0 ? baseTitle_ + " (" + std::to_string(n) + "个验证码未复制)" : baseTitle_;
  hall_->setWindowTitle(QString::fromStdString(title));
}

bool CodeArrivals::TimedOut(const NumberRow& row) {
  if (!AppConfig().hall.autoRelease) return false;
  {
    std::lock_guard lock(releasedMutex_);
    // The key is the row serial plus number and take time. A second time-out of the same use fails
    // the insert and sends nothing, while a reuse of the row has a new take time and can be
    // released again.
    if (!released_.insert({row.id.serial, row.id.phone + "|" + row.id.takenAt}).second) return false;
  }
  // The reply is not checked; true means only that the request was sent.
  protocol::Request(protocol::LoggedInUrl(protocol::Api::LetOut, {row.Cell(numcol::kProjectId), row.Cell(numcol::kPhone)}),
                    Timings().hallRequestMs);
  return true;
}

}  // namespace lanxi

namespace lanxi {

CodeArrivals* AttachCodeNotices(HallWindow& hall, std::shared_ptr<Notifier> notifier, std::string iniPath) {
  const NumbersPage page = NumbersPage::Of(hall);
  auto* arrivals = new CodeArrivals(&hall, page, std::move(notifier));
  // Under "刷新" in the row of "运营商", where the page has free room; the
  // "开发者文档" link and the number buttons keep their places.
  QWidget* pageWidget = page.take.Get()->parentWidget();
  // The button's parent is the page holding the take button, placed at fixed coordinates.
  QPushButton* settings = ui::MakeButton(pageWidget, "settingsButton", "设置", {376, 104, 68, 23});
  QObject::connect(settings, &QPushButton::clicked, &hall, [&hall, iniPath] {
    HallOptionsDialog dialog(&hall, iniPath);
    dialog.exec();
  });
  QPointer<CodeArrivals> guard(arrivals);
  // Goes through a QPointer, so a code arriving after CodeArrivals is gone is dropped.
  hall.hooks.codeArrived = [guard](const NumberRow& row, const std::string& code) {
    if (guard) guard->Arrived(row, code);
  };
  // Called on the poller's thread; the window stops and joins its workers
  // before its children (this object among them) go.
  hall.hooks.numberTimedOut = [arrivals](const NumberRow& row) { return arrivals->TimedOut(row); };
  return arrivals;
}

}  // namespace lanxi
