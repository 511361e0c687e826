#include "entry/register_window.h"

#include <algorithm>

#include <QPushButton>
#include <QTabBar>

#include "core/config.h"
#include "core/timing.h"
#include "entry/account_request.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"
#include "ui/widgets.h"

namespace lanxi {
namespace {

constexpr int kQuestionStyle = ui::StyleQuestion;  // every message of this window: OK with the question icon
const char* const kNotice = "温馨提示：\r\n\r\n感谢使用岚汐短信接码平台！再次提醒您请勿用于非法用途！\r\n\r\n";
constexpr int kCaptchaX = 30, kCaptchaY = 5;  // where the captcha text is written on its canvas

// Writes one text on a captcha canvas as the design does: cleared, at 30,5.
void DrawCaptcha(const ui::Canvas& canvas, const std::string& text) {
  canvas.Clear();
  canvas.SetTextPosition(kCaptchaX, kCaptchaY);
  canvas.WriteLine(text);
}

}  // namespace

// The window's captcha: both canvases and whether a fetch is on its way.
// Touched on the GUI thread only.
struct RegisterWindow::CaptchaState {
  ui::Canvas canvases[2];
  bool running = false;

  void Draw(const std::string& text, const QString& toolTip) const {
    for (const ui::Canvas& canvas : canvases) {
      DrawCaptcha(canvas, text);
      if (QWidget* w = canvas.Widget()) w->setToolTip(toolTip);
    }
  }
};

RegisterWindow::RegisterWindow(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), captcha_(std::make_shared<CaptchaState>()) {
  BuildForm();
  captcha_->canvases[0] = userCaptchaCanvas;
  captcha_->canvases[1] = developerCaptchaCanvas;
}

RegisterWindow::~RegisterWindow() {
  // A fetch still waiting for the server is cut short; nothing is drawn any more.
  canceller_->Cancel();
  for (Fetch& f : fetches_) ui::JoinPumping(f.thread);
}

void RegisterWindow::BuildForm() {
  using ui::Place;
  ui::SetupWindow(this, "RegisterWindow", "岚汐注册", 424, 361);
  move(50, 50);
  auto* pages = ui::MakePageSwitcher(this, "选择夹1", Place{0, 3, 424, 333}, {"注册用户", "注册开发者"});
  tabs = pages;
  int splitters = 0;

  // An edit box with its label on the left and a splitter line under it.
  auto box = [&](QWidget* page, const std::string& name, const std::string& label, Place place, bool secret = false) {
    const int labelLeft = place.left > 200 ? 176 : 4;
    QLabel* l = ui::MakeLabel(page, "标签_" + name.substr(name.find('_') + 1), label,
                              Place{labelLeft, place.top, place.left - labelLeft - 2, place.height});
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::FitTextToWidth(l);
    ui::EditOptions o;
    o.password = secret;
    QWidget* edit = ui::MakeEditBox(page, name, "", place, o);
    ui::MakeSplitterLine(page, "分隔条" + std::to_string(++splitters),
                         Place{place.left, place.top + place.height, place.width, 1});
    return ui::EditBox(edit);
  };
  // The notice starts below the tab row (the pages are placed from the
  // switcher's top edge, so the row would hide its first line) and keeps its
  // lower edge; its text is made to fit what is left.
  const int tabRow = pages->tabBar()->sizeHint().height();
  auto notice = [&](QWidget* page, const std::string& groupName, int number) {
    QGroupBox* group = ui::MakeGroupBox(page, groupName, "", Place{-2, 19, 424, 56});
    const int top = std::max(4, tabRow + 1 - 19);
    QLabel* l = ui::MakeLabel(group, "标签_温馨提示" + std::to_string(number), kNotice, Place{8, top, 408, 54 - top});
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui::FitTextToBox(l);
  };

  QWidget* user = pages->Content(0);
  notice(user, "分组框1", 1);
  userAccount = box(user, "编辑框_用户账号", "账号：", Place{68, 80, 104, 24});
  userConfirmation = box(user, "编辑框_用户确认密码", "确定密码：", Place{252, 80, 104, 24}, true);
  userPassword = box(user, "编辑框_用户密码", "密码：", Place{68, 122, 104, 24}, true);
  userQuestion = box(user, "编辑框_密保问题", "密保问题：", Place{252, 121, 104, 24});
  userQq = box(user, "编辑框_联系QQ", "Q  Q：", Place{68, 167, 104, 24});
  userAnswer = box(user, "编辑框_密保答案", "密保答案：", Place{252, 165, 104, 24});
  userCaptcha = box(user, "编辑框_用户注册验证码", "请输入大小写验证码：", Place{146, 209, 118, 24});
  ui::CanvasWidget* userCanvas = ui::MakeCanvas(user, "画板_用户注册验证码", Place{272, 208, 85, 24});
  userCaptchaCanvas = userCanvas;
  QPushButton* userButton = ui::MakeLargeButton(user, "超级按钮_用户注册", "立即注册", Place{112, 256, 184, 32});
  registerUser = userButton;

  QWidget* dev = pages->Content(1);
  notice(dev, "分组框2", 2);
  developerAccount = box(dev, "编辑框_开发者账号", "账号：", Place{64, 82, 104, 24});
  developerConfirmation = box(dev, "编辑框_开发者确认密码", "确定密码：", Place{254, 82, 104, 24}, true);
  developerPassword = box(dev, "编辑框_开发者密码", "密码：", Place{64, 122, 104, 24}, true);
  developerQuestion = box(dev, "编辑框_开发者密保问题", "密保问题：", Place{254, 120, 104, 24});
  developerQq = box(dev, "编辑框_开发者联系QQ", "Q  Q：", Place{64, 166, 104, 24});
  developerAnswer = box(dev, "编辑框_开发者密保答案", "密保答案：", Place{255, 166, 104, 24});
  developerFullName = box(dev, "编辑框_开发者名字", "真名：", Place{64, 210, 104, 24});
  developerAlipay = box(dev, "编辑框_开发者支付宝号", "支付宝号：", Place{255, 208, 104, 24});
  developerCaptcha = box(dev, "编辑框_开发者注册验证码", "请输入大小写验证码：", Place{143, 252, 121, 24});
  ui::CanvasWidget* devCanvas = ui::MakeCanvas(dev, "画板_开发者验证码", Place{272, 251, 85, 24});
  developerCaptchaCanvas = devCanvas;
  QPushButton* devButton = ui::MakeLargeButton(dev, "超级按钮_开发者注册", "立即注册", Place{111, 288, 184, 32});
  registerDeveloper = devButton;

  // A new captcha only when the user asks for one; repaints keep the last.
  for (auto [canvas, developer] : {std::pair{userCanvas, false}, std::pair{devCanvas, true}}) {
    canvas->setCursor(Qt::PointingHandCursor);
    canvas->setToolTip(QStringLiteral("单击换一张验证码"));
    QObject::connect(canvas, &ui::CanvasWidget::doubleClicked, this, [this, developer] { RefreshCaptcha(developer); });
    QObject::connect(canvas, &ui::CanvasWidget::leftReleased, this, [this, developer] { RefreshCaptcha(developer); });
  }
  // The developer canvas gets its captcha when its tab is first opened.
  QObject::connect(pages, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == 1 && !developerShown_) RefreshCaptcha(true);
  });
  // Enter in a page's boxes registers with that page's button; Escape closes the window.
  ui::EnterPresses({userAccount.Widget(), userConfirmation.Widget(), userPassword.Widget(), userQuestion.Widget(),
                    userQq.Widget(), userAnswer.Widget(), userCaptcha.Widget()},
                   userButton);
  ui::EnterPresses({developerAccount.Widget(), developerConfirmation.Widget(), developerPassword.Widget(),
                    developerQuestion.Widget(), developerQq.Widget(), developerAnswer.Widget(),
                    developerFullName.Widget(), developerAlipay.Widget(), developerCaptcha.Widget()},
                   devButton);
  ui::EscapeCloses(this);
  QObject::connect(userButton, &QPushButton::clicked, this, [this] { RegisterUser(); });
  QObject::connect(devButton, &QPushButton::clicked, this, [this] { RegisterDeveloper(); });
}

void RegisterWindow::Create() { RefreshCaptcha(tabs.CurrentPage() == 1); }

int RegisterWindow::CaptchaFetchesRunning() const { return captcha_->running ? 1 : 0; }

void RegisterWindow::RefreshCaptcha(bool developer) {
  // Threads that have ended are joined here, so the list stays short.
  for (auto it = fetches_.begin(); it != fetches_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = fetches_.erase(it);
    } else {
      ++it;
    }
  }
  if (developer) developerShown_ = true;
  // The one on its way will be the newest the server issued: it serves this
  // request too, and a second fetch would make it stale.
  if (captcha_->running) return;
  std::shared_ptr<CaptchaState> state = captcha_;
  state->running = true;
  state->Draw(kCaptchaLoading, QStringLiteral("单击换一张验证码"));

  const std::string url = CaptchaUrl(CurrentLogin().Get().bases);
  const int timeoutMs = protocol::TimeoutMs(protocol::Api::yzm);
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([state, url, timeoutMs, done, canceller = canceller_] {
    const protocol::Reply reply = entry::SendCancellable(url, timeoutMs, *canceller);
    ui::OnGui([&] {
      state->running = false;
      if (canceller->Cancelled()) return;  // the window is going
      if (reply.body.empty())
        state->Draw(kCaptchaFailed, QString::fromStdString(protocol::FailureMessage(reply) + "\n单击重试"));
      else
        state->Draw(reply.body, QStringLiteral("单击换一张验证码"));
    });
    done->store(true);
  });
  fetches_.push_back(Fetch{std::move(thread), done});
}

void RegisterWindow::RegisterUser() { Register(false); }
void RegisterWindow::RegisterDeveloper() { Register(true); }

Registration RegisterWindow::ReadBoxes(bool developer) const {
  Registration r;
  r.developer = developer;
  if (!developer) {
    r.account = userAccount.Text();
    r.password = userPassword.Text();
    r.confirmation = userConfirmation.Text();
    r.qq = userQq.Text();
    r.question = userQuestion.Text();
    r.answer = userAnswer.Text();
    r.captcha = userCaptcha.Text();
  } else {
    r.account = developerAccount.Text();
    r.password = developerPassword.Text();
    r.confirmation = developerConfirmation.Text();
    r.qq = developerQq.Text();
    r.question = developerQuestion.Text();
    r.answer = developerAnswer.Text();
    r.fullName = developerFullName.Text();
    r.alipayAccount = developerAlipay.Text();
    r.captcha = developerCaptcha.Text();
  }
  return r;
}

void RegisterWindow::WriteBackBoxes(const Registration& r) const {
  if (!r.developer) {
    userAccount.SetText(r.account);
    userPassword.SetText(r.password);
    userConfirmation.SetText(r.confirmation);
    userAnswer.SetText(r.answer);
    userQq.SetText(r.qq);
    userQuestion.SetText(r.question);
  } else {
    developerAccount.SetText(r.account);
    developerPassword.SetText(r.password);
    developerConfirmation.SetText(r.confirmation);
    developerAnswer.SetText(r.answer);
    developerQq.SetText(r.qq);
    developerQuestion.SetText(r.question);
    developerFullName.SetText(r.fullName);
    developerAlipay.SetText(r.alipayAccount);
  }
}

void RegisterWindow::Register(bool developer) {
  // A second click while the request waits does nothing.
  if (registering_) return;
  registering_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{registering_};

  Registration r = ReadBoxes(developer);
  RemoveRegistrationBlanks(r);
  WriteBackBoxes(r);
  if (std::string message = CheckRegistration(r); !message.empty()) {
    ui::MessageBox(message, kQuestionStyle);
    return;
  }
  const std::string url = RegistrationUrl(CurrentLogin().Get().bases, r, AppConfig().cipherKeyText);
  const protocol::Reply reply = ui::WhileBusy(developer ? registerDeveloper : registerUser, register_text::kBusy,
                                              [&] { return protocol::Send(protocol::Api::ZC, url); });
  if (reply.body == register_text::kSuccess && options_.onRegistered) options_.onRegistered(r.account, r.password);
  // The reply is the message, whatever it says; an empty one says why it is empty.
  ui::MessageBox(protocol::ReplyTextOrFailure(reply), kQuestionStyle);
}

}  // namespace lanxi
