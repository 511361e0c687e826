#include "entry/login_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <mutex>

#include "core/blocking.h"
#include "core/config.h"
#include "core/gbk.h"
#include "core/text.h"
#include "core/timing.h"
#include "core/version.h"
#include "entry/secret_store.h"
#include "net/http_transport.h"
#include "net/web_request.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "store/settings_db.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"
#include "ui/input_block.h"
#include "ui/widgets.h"

namespace lanxi {
namespace {

constexpr int kQuestionStyle = ui::StyleQuestion;  // every message of this window: OK with the question icon
const char* const kLibrary = "设置";
const char* const kTables[] = {"归属地", "用户", "标识", "商户信息"};
const char* const kLoginTable = "商户信息";
const char* const kLoginRecord = "用户";
const char* const kLoginField = "用户";
const char* const kBannerPaths[4] = {"/syrp.jpg", "/syrp1.jpg", "/syrp2.jpg", "/syrp3.jpg"};

}  // namespace

// Marks a handler as running for its whole scope; the last one to end
// carries out a close that was held back meanwhile.
class LoginWindow::HandlerScope {
 public:
  explicit HandlerScope(LoginWindow& window) : window_(window) { ++window_.handlersRunning_; }
  ~HandlerScope() {
    if (--window_.handlersRunning_ == 0 && window_.closeHeld_) {
      window_.closeHeld_ = false;
      window_.close();
    }
  }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  LoginWindow& window_;
};

LoginWindow::LoginWindow(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  BuildForm();
}

LoginWindow::~LoginWindow() {
  // Stopping the workers processes events; no close may start now, and no
  // result of the background start-up is taken any more.
  ++handlersRunning_;
  closing_ = true;
  StopBackgroundStartup();
  StopBannerStrip();
}

void LoginWindow::closeEvent(QCloseEvent* event) {
  if (handlersRunning_ > 0) {
    // Closing the window during a login gives the login up: its request is
    // cut short and its answer, whatever it is, opens no hall.
    if (loginRunning_) {
      loginCancelled_ = true;
      if (loginTransport_) loginTransport_->Abort();
    }
    closeHeld_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void LoginWindow::BuildForm() {
  using ui::Place;
  ui::SetupWindow(this, "LoginWindow", "岚汐短信验证码平台", 452, 379);
  move(50, 50);
  cleanupTimer = ui::MakeTimer(this, "时钟1", 0, [this] { RemoveOldExecutable(runDir_, CurrentLogin().Get().exeName); });
  bannerTemplate = ui::MakePictureBox(this, "图片框1", Place{0, 0, 448, 136});
  accountCaption = ui::MakeLabel(this, "透明标签1", "登录账号：", Place{96, 161, 80, 24});
  accountBox = ui::MakeEditBox(this, "编辑框_登录账号", "", Place{153, 160, 184, 24});
  passwordCaption = ui::MakeLabel(this, "透明标签2", "登录密码：", Place{96, 224, 80, 24});
  ui::EditOptions secret;
  secret.password = true;
  passwordBox = ui::MakeEditBox(this, "编辑框_登录密码", "", Place{153, 224, 182, 24}, secret);
  // The captions end where the boxes begin; the line under the account box
  // sits below its border (at 183 it covered the box's lower edge).
  ui::FitCaptionBeside(accountCaption.Get(), accountBox.Widget());
  ui::FitCaptionBeside(passwordCaption.Get(), passwordBox.Widget());
  accountLine = ui::MakeSplitterLine(this, "分隔条1", Place{96, 184, 241, 1});
  passwordLine = ui::MakeSplitterLine(this, "分隔条2", Place{96, 248, 241, 2});
  ui::ClickLabel* reg = ui::MakeClickLabel(this, "透明标签_注册", ">>新人注册<<", Place{96, 264, 80, 24});
  ui::ClickLabel* recover = ui::MakeClickLabel(this, "透明标签_找回密码", ">>找回密码<<", Place{261, 264, 80, 24});
  ui::FitTextToWidth(reg);
  ui::FitTextToWidth(recover);
  registerLink = reg;
  recoverLink = recover;
  QObject::connect(reg, &ui::ClickLabel::leftPressed, this, [this] {
    if (options_.openRegister) options_.openRegister(this);
  });
  QObject::connect(recover, &ui::ClickLabel::leftPressed, this, [this] {
    if (options_.openRecover) options_.openRecover(this);
  });
  QPushButton* login = ui::MakeLargeButton(this, "超级按钮_登录", kLoginCaption, Place{124, 296, 184, 32});
  loginButton = login;
  QObject::connect(login, &QPushButton::clicked, this, [this] { Login(); });
  // Enter in either box logs in, as the form's main button; Tab goes account,
  // password, login.
  ui::EnterPresses({accountBox.Widget(), passwordBox.Widget()}, login);
  QWidget::setTabOrder(accountBox.Widget(), passwordBox.Widget());
  QWidget::setTabOrder(passwordBox.Widget(), login);
  QLabel* status = ui::MakeLabel(this, "statusLine", "", Place{8, 350, 436, 22});
  status->setAlignment(Qt::AlignCenter);
  statusLine = status;
}

void LoginWindow::FillCredentials(const std::string& account, const std::string& password) {
  accountBox.SetText(account);
  passwordBox.SetText(password);
}

std::string LoginWindow::SettingsRoot() const {
  if (!options_.settingsRoot.empty()) return options_.settingsRoot;
  std::string configured = AppConfig().settingsRoot;
  return configured.empty() ? DefaultSettingsRoot() : configured;
}

void LoginWindow::Create() {
  HandlerScope scope(*this);
  const Config config = AppConfig();

  // The clean-up timer, the version and the executable's name.
  cleanupTimer.SetPeriod(Timings().leftoverCleanupMs);
  std::string exeName = options_.exeName;
  if (exeName.empty()) exeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
  runDir_ = options_.runDir;
  if (runDir_.empty()) runDir_ = QCoreApplication::applicationDirPath().toStdString();
  CurrentLogin().Update([&](LoginState& s) {
    s.version = kClientVersion;
    s.exeName = exeName;
    s.webHost = config.webHost;
  });

  // Leftovers of an earlier update.
  RemoveLeftovers(runDir_, exeName);

  // Everything a login needs is in place before the window takes input: the
  // settings store, the address book and the remembered login. None of it
  // waits for the network.
  CurrentLogin().Update([&](LoginState& s) { s.settingsRoot = SettingsRoot(); });
  PrepareSettingsStore();
  CurrentLogin().Update([&](LoginState& s) {
    s.apiHost = config.apiHost;
    s.bases = MakeServerBases(config.apiHost, config.ports);
  });
  FillRememberedLogin();
  addressBookReady_ = true;

  // The banner strip slides at once; its pictures, the version file and the
  // pre-login come in the background.
  StartBannerStrip();
  StartBackgroundStartup();
}

// The request object of the background start-up's current fetch, so that the
// window's end can cut a slow fetch short instead of waiting out its time-out.
struct LoginWindow::Fetching {
  std::mutex mutex;
  std::shared_ptr<HttpTransport> current;
  bool stopped = false;

  // GET `url`; the body bytes, empty on failure or after Stop.
  std::string Get(const std::string& url, int timeoutMs) {
    WebRequest request;
    request.SetTimeouts(timeoutMs, timeoutMs, timeoutMs, timeoutMs);
    request.Open("GET", url);
    {
      std::lock_guard lock(mutex);
      if (stopped) return {};
      current = request.ComObject();
    }
    request.Send();
    std::lock_guard lock(mutex);
    current.reset();
    return stopped ? std::string() : request.ResponseBodyText();
  }
  void Stop() {
    std::lock_guard lock(mutex);
    stopped = true;
    if (current) current->Abort();
  }
};

void LoginWindow::StartBackgroundStartup(bool withVersionFile) {
  if (!fetching_) fetching_ = std::make_shared<Fetching>();
  if (startup_.Running()) ui::JoinPumping(startup_);
  const LoginState s = CurrentLogin().Get();
  QPointer<LoginWindow> self(this);
  // Runs `f` on the GUI thread while the window is alive and not closing.
  auto onWindow = [self](auto&& f) {
    ui::OnGui([&] {
      if (self && !self->closing_) f(*self);
    });
  };
  const bool canUpdate = static_cast<bool>(options_.startUpdate);
  startup_.Start([fetching = fetching_, s, onWindow, clones = clones_, canUpdate,
                  withVersionFile](const CancelToken& token) {
    const int timeoutMs = Timings().accountRequestMs;
    if (withVersionFile) {
      // The version file and the update decision.
      const std::string versionFile =
          gbk::ToUtf8(fetching->Get(protocol::WebHostUrl(s.webHost, "/ys.txt"), timeoutMs));
      if (token.StopRequested()) return;
      const UpdateDecision decision = DecideUpdate(versionFile, s.version);
      // Delivered as a queued call: the update flow may open a modal window,
      // which must not hold this worker inside a GUI call.
      const bool updating = decision.update && canUpdate;
      onWindow([&](LoginWindow& w) {
        if (updating) w.startupFinished_ = true;
        QTimer::singleShot(0, &w, [window = &w, decision] { window->OnDecision(decision); });
      });
      // The update takes over: no pictures, no pre-login (an update that does
      // not end in a restart resumes them, see OnDecision).
      if (updating) return;
    }

    // The pictures, each shown as soon as it is here.
    for (size_t k = 0; k < clones.size() && k < 4; ++k) {
      const std::string bytes = fetching->Get(protocol::WebHostUrl(s.webHost, kBannerPaths[k]), timeoutMs);
      if (token.StopRequested()) return;
      clones[k].SetPictureBytes(bytes);
      if (!ui::PumpDelay(Timings().bannerFetchGapMs)) return;
    }

    // The silent pre-login with the boxes as they are now; it only yields the
    // customer-service QQ, and a login that went first keeps its own.
    std::string account, password;
    onWindow([&](LoginWindow& w) {
      account = w.accountBox.Text();
      password = w.passwordBox.Text();
    });
    const std::string reply =
        gbk::ToUtf8(fetching->Get(protocol::BuildUrl(s.bases, protocol::Api::Login, account, password), timeoutMs));
    if (token.StopRequested()) return;
    onWindow([&](LoginWindow& w) {
      if (auto qq = PreLoginServiceQq(reply); qq && !w.loggedIn_ && !w.loginRunning_)
        CurrentLogin().Update([&](LoginState& st) { st.serviceQq = *qq; });
      w.startupFinished_ = true;
    });
  });
}

void LoginWindow::StopBackgroundStartup() {
  if (fetching_) fetching_->Stop();
  if (startup_.Running()) ui::JoinPumping(startup_);
}

void LoginWindow::OnDecision(const UpdateDecision& decision) {
  if (closing_) return;
  decision_ = decision;
  if (!decision.notice.empty()) statusLine.SetText(decision.notice);
  if (!decision.update) return;
  if (loginRunning_) {
    decisionHeld_ = true;  // decided when the login has ended
    return;
  }
  // A registration, a recovery or any other modal window is open, or a
  // handler of this window waits: the update would end the process under
  // it (a registration the server took, a mail on its way). The decision
  // waits until they have closed.
  if (QApplication::activeModalWidget() || handlersRunning_ > 0) {
    QTimer::singleShot(Timings().updateDecisionRetryMs, this, [this, decision] { OnDecision(decision); });
    return;
  }
  decisionHeld_ = false;
  if (loggedIn_ || !options_.startUpdate) return;  // a logged-in user updates at the next start
  QPointer<LoginWindow> self(this);
  options_.startUpdate(this, decision);
  // Still here: the update failed or is left to the package manager, and the
  // old client goes on. Its start-up resumes with the pictures and the
  // pre-login that the update had taken over from.
  if (self && !self->closing_ && !self->loggedIn_ && !self->loginRunning_) {
    self->startupFinished_ = false;
    self->StartBackgroundStartup(false);
  }
}

void LoginWindow::StartBannerStrip() {
  bannerTemplate.SetVisible(false);
  clones_.clear();
  for (int k = 0; k < 4; ++k) {
    ui::PictureBox clone = bannerTemplate.Clone("图片框1_" + std::to_string(k + 1));
    int left = k == 0 ? 0 : clones_.back().Left() + clone.Width();
    clone.SetLeft(left);
    clone.SetTop(0);
    clone.SetVisible(true);
    clone.SetPictureBytes("");
    clones_.push_back(clone);
  }
  std::vector<ui::PictureBox> clones = clones_;
  banner_.Start([clones](const CancelToken& token) {
    const size_t n = clones.size();
    size_t i = 0;
    while (!token.StopRequested()) {
      if (!ui::PumpDelay(Timings().bannerPauseMs)) return;
      size_t j = (i + 1) % n;
      clones[i].SetLeft(-10);
      clones[j].SetLeft(clones[i].Left() + clones[i].Width());
      int steps = clones[i].Width() / 10;
      for (int s = 0; s < steps; ++s) {
        clones[i].SetLeft(clones[i].Left() - 10);
        clones[j].SetLeft(clones[j].Left() - 10);
        if (!ui::PumpDelay(Timings().bannerStepMs)) return;
      }
      i = j;
    }
  });
}

void LoginWindow::StopBannerStrip() {
  if (banner_.Running()) ui::JoinPumping(banner_);
}

void LoginWindow::PrepareSettingsStore() {
  SettingsDb db;
  std::string err;
  const std::string root = CurrentLogin().Get().settingsRoot;
  db.CreateLibrary(root, kLibrary, &err);
  for (const char* table : kTables) db.CreateTable(table, &err);
  db.OpenLibrary(root, kLibrary);
}

void LoginWindow::FillRememberedLogin() {
  SettingsDb db;
  std::string value, err;
  if (db.OpenLibrary(CurrentLogin().Get().settingsRoot, kLibrary))
    db.ReadText(kLoginTable, kLoginRecord, kLoginField, value, &err);
  if (value.empty()) {
    accountBox.SetText("");
    passwordBox.SetText("");
    return;
  }
  auto parts = SplitRemembered(value);
  if (!parts) return;
  accountBox.SetText(parts->account);
  std::string password;
  if (parts->second == kSecretMarker) {
    if (SecretStore* secrets = options_.secrets) {
      // Off the GUI thread; the window paints meanwhile but takes no input
      // until the boxes are filled.
      std::optional<std::string> kept;
      ui::RunPumping([&] { kept = secrets->Load(parts->account); }, QEventLoop::ExcludeUserInputEvents);
      if (kept) password = *kept;
    }
  } else if (parts->second != kNoSecretMarker) {
    password = parts->second;  // a value written before the password moved to the secret store
  }
  passwordBox.SetText(password);
}

void LoginWindow::Remember(const std::string& account, const std::string& password) {
  bool kept = false;
  if (SecretStore* secrets = options_.secrets) {
    ui::RunPumping([&] { kept = secrets->Store(account, password); }, QEventLoop::ExcludeUserInputEvents);
    if (!kept && !secretFailureShown_) {
      secretFailureShown_ = true;
      statusLine.SetText(kSecretNotStored);
    }
  }
  SettingsDb db;
  std::string err;
  if (db.OpenLibrary(CurrentLogin().Get().settingsRoot, kLibrary))
    db.WriteText(kLoginTable, kLoginRecord, kLoginField, RememberedValue(account, kept), &err);
}

void LoginWindow::Login() {
  // A second click while the first login is still waiting does nothing, and
  // so does a click that comes before the creation handler has built the
  // address book (the window is shown just before it runs).
  if (loginRunning_ || !addressBookReady_) return;
  HandlerScope scope(*this);
  loginRunning_ = true;
  // When the login has ended: an update decision that arrived meanwhile is
  // acted on now, unless the user is logged in (then it waits for the next start).
  struct Reset {
    LoginWindow& w;
    ~Reset() {
      w.loginRunning_ = false;
      if (w.decisionHeld_) {
        w.decisionHeld_ = false;
        const UpdateDecision decision = w.decision_;
        QTimer::singleShot(0, &w, [window = &w, decision] { window->OnDecision(decision); });
      }
    }
  } reset{*this};

  // Blanks go, and the boxes show the result even when a check fails.
  const std::string account = RemoveBlanks(accountBox.Text());
  const std::string password = RemoveBlanks(passwordBox.Text());
  accountBox.SetText(account);
  passwordBox.SetText(password);

  if (std::string message = CheckLoginInput(account, password); !message.empty()) {
    ui::MessageBox(message, kQuestionStyle);
    return;
  }

  LoginState s = CurrentLogin().Get();
  // The button shows that the login runs until its answer is here.
  loginCancelled_ = false;
  loginButton.SetText(kLoginRunningCaption);
  loginButton.SetEnabled(false);
  struct Idle {
    LoginWindow& w;
    ~Idle() {
      w.loginTransport_.reset();
      w.loginButton.SetText(kLoginCaption);
      w.loginButton.SetEnabled(true);
    }
  } idle{*this};
  const std::string url = protocol::BuildUrl(s.bases, protocol::Api::Login, account, password);
  protocol::Reply reply;
  {
    WebRequest request;
    loginTransport_ = request.ComObject();
    RunBlocking([&] { reply = protocol::SendOn(request, url, protocol::TimeoutMs(protocol::Api::Login)); });
    loginTransport_.reset();
  }
  if (loginCancelled_) return;  // the window was closed meanwhile: no message, no hall
  if (!FillLoginState(s, account, password, reply.body)) {
    ui::MessageBox(protocol::ReplyTextOrFailure(reply), kQuestionStyle);
    return;
  }
  CurrentLogin().Update([&](LoginState& st) {
    st.account = s.account;
    st.password = s.password;
    st.balance = s.balance;
    st.developerBalance = s.developerBalance;
    st.securityQuestion = s.securityQuestion;
    st.contactQq = s.contactQq;
    st.realName = s.realName;
    st.alipayAccount = s.alipayAccount;
    st.serviceQq = s.serviceQq;
    st.role = s.role;
  });
  if (s.role == login_text::kMerchantRole) {
    ui::MessageBox(login_text::kMerchantRefused, kQuestionStyle);
    return;
  }

  loggedIn_ = true;
  Remember(account, password);
  cleanupTimer.SetPeriod(0);
  // The hand-over to the hall paints but takes no input: a click on a link
  // or the button now would act after the login has ended.
  ui::InputBlock block(this);
  ui::PumpDelay(Timings().loginHandoverMs);
  if (loginCancelled_) return;  // closed during the hand-over
  StopBannerStrip();
  if (options_.openHall) options_.openHall(this);
}

}  // namespace lanxi
