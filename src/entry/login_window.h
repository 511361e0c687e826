#pragma once
// LoginWindow: the start-up window. Its creation handler cleans up update
// leftovers, prepares the settings store, builds the server address book,
// fills the boxes from the remembered login and starts the banner strip, all
// before the window takes input; the version file, the banner pictures and
// the silent pre-login follow in the background (pictures appear as they
// arrive), so a slow or unreachable web host never keeps the user waiting.
// Its login button checks the boxes, logs in and opens the service hall.
//
// Calls to the desktop's secret store run off the GUI thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "core/cancel.h"
#include "entry/login_logic.h"
#include "ui/controls.h"

namespace lanxi {

class HttpTransport;
class SecretStore;

class LoginWindow : public QWidget {
 public:
  struct Options {
    std::string runDir;        // empty: the folder of the running executable
    std::string exeName;       // empty: the file name of the running executable
    std::string settingsRoot;  // empty: the configured root, else the default data folder
    // The desktop secret store for the remembered password; nullptr: only the
    // account is remembered.
    SecretStore* secrets = nullptr;
    // Opens the service hall after a successful login. The hall closes this
    // window at its first activation.
    std::function<void(LoginWindow*)> openHall;
    // The two links (registration, password recovery); empty: the link does nothing.
    std::function<void(LoginWindow*)> openRegister;
    std::function<void(LoginWindow*)> openRecover;
    // Starts the self-update when the version file, read in the background,
    // names another version and the user has not logged in yet (after a login
    // the update waits for the next start). Runs on the GUI thread, never
    // inside another handler of this window nor while a modal window (a
    // registration, a recovery, a message) is open: it waits for them to
    // close. Empty: no update.
    std::function<void(LoginWindow*, const UpdateDecision&)> startUpdate;
  };

  // The status-line text when the password could not go into the secret store.
  static constexpr const char* kSecretNotStored = "密码未能保存到系统钥匙串";
  // The login button's caption, and what it reads while a login waits for its answer.
  static constexpr const char* kLoginCaption = "立即登录";
  static constexpr const char* kLoginRunningCaption = "正在登录…";

  explicit LoginWindow(Options options, QWidget* parent = nullptr);
  ~LoginWindow() override;

  // The creation handler. Call once, after construction, on the GUI thread.
  // Returns once the address book is built and the remembered login filled;
  // the network part of the start-up goes on in the background.
  void Create();
  // True once the background start-up (version file, pictures, pre-login) has ended.
  bool StartupFinished() const { return startupFinished_; }
  // True after a successful login (the hall is being opened).
  bool LoggedIn() const { return loggedIn_; }
  // Puts an account and a password into the two boxes (a new registration).
  void FillCredentials(const std::string& account, const std::string& password);
  // The login button's handler (what a click on loginButton runs).
  void Login();

  // What the start-up decided about the version file (empty until it arrived).
  const UpdateDecision& Decision() const { return decision_; }
  // The secret store of the remembered password (Options::secrets).
  SecretStore* Secrets() const { return options_.secrets; }
  // True while the banner worker runs.
  bool BannerRunning() const { return banner_.Running(); }
  const std::vector<ui::PictureBox>& BannerClones() const { return clones_; }

  // The controls of the window design; each control's design name is its Qt
  // object name and stands beside its member.
  ui::Timer cleanupTimer;         // 时钟1, periodic clean-up of update leftovers
  ui::PictureBox bannerTemplate;  // 图片框1, template of the banner clones, hidden once they run
  ui::Label accountCaption;       // 透明标签1
  ui::EditBox accountBox;         // 编辑框_登录账号
  ui::Label passwordCaption;      // 透明标签2
  ui::EditBox passwordBox;        // 编辑框_登录密码
  ui::Control accountLine;        // 分隔条1
  ui::Control passwordLine;       // 分隔条2
  ui::Label registerLink;         // 透明标签_注册, ClickLabel
  ui::Label recoverLink;          // 透明标签_找回密码, ClickLabel
  ui::Button loginButton;         // 超级按钮_登录
  ui::Label statusLine;           // not in the design: start-up and secret-store notices

 protected:
  // A close asked for while a handler of this window runs (its waits keep the
  // window's events flowing) is held back and carried out when the handler
  // has returned, so the window is never destroyed under its own handler. A
  // close during a login also cancels the login: its request is aborted and
  // no hall opens.
  void closeEvent(QCloseEvent* event) override;

 private:
  class HandlerScope;

  struct Fetching;

  void BuildForm();
  void StartBannerStrip();
  void StopBannerStrip();
  // The network part of the start-up on a worker: the version file (unless
  // resumed after an update that did not restart), the pictures and the
  // silent pre-login.
  void StartBackgroundStartup(bool withVersionFile = true);
  void StopBackgroundStartup();
  void OnDecision(const UpdateDecision& decision);
  void PrepareSettingsStore();
  void FillRememberedLogin();
  void Remember(const std::string& account, const std::string& password);
  std::string SettingsRoot() const;

  Options options_;
  std::string runDir_;
  UpdateDecision decision_;
  std::vector<ui::PictureBox> clones_;
  WorkerThread banner_;
  WorkerThread startup_;
  std::shared_ptr<Fetching> fetching_;
  bool startupFinished_ = false;
  bool addressBookReady_ = false;  // set by the creation handler before the window takes input
  bool loginRunning_ = false;
  bool loginCancelled_ = false;                    // the window was closed during the login
  std::shared_ptr<HttpTransport> loginTransport_;  // the login's request while it waits
  bool loggedIn_ = false;
  bool decisionHeld_ = false;  // an update decision that arrived while the login ran
  bool secretFailureShown_ = false;
  bool closing_ = false;
  int handlersRunning_ = 0;
  bool closeHeld_ = false;
};

}  // namespace lanxi
