#pragma once
// LoginWindow: the start-up window. Its creation handler cleans up update
// leftovers, reads the version file, starts the banner strip, prepares the
// settings store, builds the server address book, fills the boxes from the
// remembered login and sends the silent pre-login; its login button checks
// the boxes, logs in and opens the service hall.
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "core/cancel.h"
#include "entry/login_logic.h"
#include "ui/controls.h"

namespace lanxi {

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
  };

  explicit LoginWindow(Options options, QWidget* parent = nullptr);
  ~LoginWindow() override;

  // The creation handler. Call once, after construction, on the GUI thread.
  void Create();
  // The login button's handler (what a click on loginButton runs).
  void Login();

  // What the creation handler decided about the version file.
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

 protected:
  // A close asked for while a handler of this window runs (its waits keep the
  // window's events flowing) is held back and carried out when the handler
  // has returned, so the window is never destroyed under its own handler.
  void closeEvent(QCloseEvent* event) override;

 private:
  class HandlerScope;

  void BuildForm();
  void FetchBanners();
  void StartBannerStrip();
  void StopBannerStrip();
  void PrepareSettingsStore();
  void FillRememberedLogin();
  void Remember(const std::string& account, const std::string& password);
  void PreLogin();
  std::string SettingsRoot() const;

  Options options_;
  std::string runDir_;
  UpdateDecision decision_;
  std::string pictures_[4];
  std::vector<ui::PictureBox> clones_;
  WorkerThread banner_;
  bool loginRunning_ = false;
  int handlersRunning_ = 0;
  bool closeHeld_ = false;
};

}  // namespace lanxi
