#pragma once
// RegisterWindow: registration of a user or a developer account, one tab
// each. Each tab shows a captcha issued by the server ("/yzm?"); the typed
// captcha goes enciphered into the "ZC" request together with the account
// data. "注册成功" hands the new credentials to the login window.
//
// The server keeps one captcha per visitor: each one it issues replaces the
// last. So the window holds one captcha and shows it on both canvases; it is
// fetched when a canvas is first shown (the user canvas at creation, the
// developer canvas when its tab is first opened) and when the user asks for
// a new one (double click or left click on a canvas), never two at once: a
// click while one is on its way does nothing. Repainting shows the last one
// again, so the text never changes under the user's eyes. Fetches run off
// the GUI thread; the canvases say "获取中…" meanwhile.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include <QWidget>

#include "entry/account_request.h"
#include "entry/register_logic.h"
#include "ui/controls.h"

namespace lanxi {

class RegisterWindow : public QWidget {
 public:
  struct Options {
    // Called with the new account and password after "注册成功".
    std::function<void(const std::string& account, const std::string& password)> onRegistered;
  };

  // Texts a captcha canvas shows while it has no captcha.
  static constexpr const char* kCaptchaLoading = "获取中…";
  static constexpr const char* kCaptchaFailed = "获取失败";

  explicit RegisterWindow(Options options, QWidget* parent = nullptr);
  ~RegisterWindow() override;

  // The creation handler: fetches the captcha of the page on show. Call
  // once, on the GUI thread.
  void Create();
  // The two buttons' handlers.
  void RegisterUser();       // 超级按钮_用户注册
  void RegisterDeveloper();  // 超级按钮_开发者注册
  // Fetches a new captcha, asked for by the user (false) or developer (true)
  // canvas; nothing while a fetch is on its way.
  void RefreshCaptcha(bool developer);
  // Captcha fetches started and not yet drawn (0 or 1).
  int CaptchaFetchesRunning() const;

  // The controls of the window design.
  ui::PageSwitcher tabs;  // 选择夹1
  // Tab "注册用户".
  ui::EditBox userAccount;        // 编辑框_用户账号
  ui::EditBox userPassword;       // 编辑框_用户密码
  ui::EditBox userConfirmation;   // 编辑框_用户确认密码
  ui::EditBox userQq;             // 编辑框_联系QQ
  ui::EditBox userQuestion;       // 编辑框_密保问题
  ui::EditBox userAnswer;         // 编辑框_密保答案
  ui::EditBox userCaptcha;        // 编辑框_用户注册验证码
  ui::Canvas userCaptchaCanvas;   // 画板_用户注册验证码
  ui::Button registerUser;        // 超级按钮_用户注册
  // Tab "注册开发者".
  ui::EditBox developerAccount;       // 编辑框_开发者账号
  ui::EditBox developerPassword;      // 编辑框_开发者密码
  ui::EditBox developerConfirmation;  // 编辑框_开发者确认密码
  ui::EditBox developerQq;            // 编辑框_开发者联系QQ
  ui::EditBox developerQuestion;      // 编辑框_开发者密保问题
  ui::EditBox developerAnswer;        // 编辑框_开发者密保答案
  ui::EditBox developerFullName;      // 编辑框_开发者名字
  ui::EditBox developerAlipay;        // 编辑框_开发者支付宝号
  ui::EditBox developerCaptcha;       // 编辑框_开发者注册验证码
  ui::Canvas developerCaptchaCanvas;  // 画板_开发者验证码
  ui::Button registerDeveloper;       // 超级按钮_开发者注册

 private:
  struct CaptchaState;
  struct Fetch {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void BuildForm();
  void Register(bool developer);
  Registration ReadBoxes(bool developer) const;
  void WriteBackBoxes(const Registration& r) const;

  Options options_;
  std::shared_ptr<CaptchaState> captcha_;
  bool developerShown_ = false;  // the developer tab has been opened
  std::list<Fetch> fetches_;
  std::shared_ptr<entry::RequestCanceller> canceller_ = std::make_shared<entry::RequestCanceller>();
  bool registering_ = false;
};

}  // namespace lanxi
