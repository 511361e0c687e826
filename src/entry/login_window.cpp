#include "entry/login_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/config.h"
#include "core/text.h"
#include "core/timing.h"
#include "core/version.h"
#include "entry/secret_store.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "store/settings_db.h"
#include "ui/dialogs.h"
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
  // Stopping the banner worker processes events; no close may start now.
  ++handlersRunning_;
  StopBannerStrip();
}

void LoginWindow::closeEvent(QCloseEvent* event) {
  if (handlersRunning_ > 0) {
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
  accountLine = ui::MakeSplitterLine(this, "分隔条1", Place{96, 183, 241, 1});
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
  QPushButton* login = ui::MakeLargeButton(this, "超级按钮_登录", "立即登录", Place{124, 296, 184, 32});
  loginButton = login;
  QObject::connect(login, &QPushButton::clicked, this, [this] { Login(); });
}

std::string LoginWindow::SettingsRoot() const {
  if (!options_.settingsRoot.empty()) return options_.settingsRoot;
  std::string configured = AppConfig().settingsRoot;
  return configured.empty() ? DefaultSettingsRoot() : configured;
}

void LoginWindow::Create() {
  HandlerScope scope(*this);
  const Config config = AppConfig();

  // Steps 2-3: the clean-up timer, the version and the executable's name.
  cleanupTimer.SetPeriod(Timings().leftoverCleanupMs);
  std::string exeName = options_.exeName;
  if (exeName.empty()) exeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
  runDir_ = options_.runDir;
  if (runDir_.empty()) runDir_ = QCoreApplication::applicationDirPath().toStdString();
  CurrentLogin().Update([&](LoginState& s) {
    s.version = kClientVersion;
    s.exeName = exeName;
  });

  // Step 4: leftovers of an earlier update.
  RemoveLeftovers(runDir_, exeName);

  // Steps 5-6: the version file and the update decision. The self-update is
  // not part of this client yet: a differing version is recorded and the
  // client starts normally.
  CurrentLogin().Update([&](LoginState& s) { s.webHost = config.webHost; });
  std::string versionFile =
      protocol::Request(protocol::WebHostUrl(config.webHost, "/ys.txt"), Timings().accountRequestMs);
  decision_ = DecideUpdate(versionFile, CurrentLogin().Get().version);

  // Steps 7-8: banner pictures and the sliding strip.
  FetchBanners();
  StartBannerStrip();

  // Step 9: the settings store.
  CurrentLogin().Update([&](LoginState& s) { s.settingsRoot = SettingsRoot(); });
  PrepareSettingsStore();

  // Step 10: the address book.
  CurrentLogin().Update([&](LoginState& s) {
    s.apiHost = config.apiHost;
    s.bases = MakeServerBases(config.apiHost, config.ports);
  });

  // Steps 11-12: remembered credentials and the silent pre-login.
  FillRememberedLogin();
  PreLogin();
}

void LoginWindow::FetchBanners() {
  const std::string webHost = CurrentLogin().Get().webHost;
  for (int k = 0; k < 4; ++k) {
    pictures_[k] = protocol::FetchBytes(protocol::WebHostUrl(webHost, kBannerPaths[k]), Timings().accountRequestMs);
    ui::PumpDelay(Timings().bannerFetchGapMs);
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
    clone.SetPictureBytes(pictures_[k]);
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
    if (options_.secrets) {
      if (auto kept = options_.secrets->Load(parts->account)) password = *kept;
    }
  } else {
    password = parts->second;  // a value written before the password moved to the secret store
  }
  passwordBox.SetText(password);
}

void LoginWindow::Remember(const std::string& account, const std::string& password) {
  if (options_.secrets) options_.secrets->Store(account, password);
  SettingsDb db;
  std::string err;
  if (db.OpenLibrary(CurrentLogin().Get().settingsRoot, kLibrary))
    db.WriteText(kLoginTable, kLoginRecord, kLoginField, RememberedValue(account), &err);
}

void LoginWindow::PreLogin() {
  LoginState s = CurrentLogin().Get();
  std::string url = protocol::BuildUrl(s.bases, protocol::Api::Login, accountBox.Text(), passwordBox.Text());
  std::string reply = protocol::Request(url, Timings().accountRequestMs);
  if (auto qq = PreLoginServiceQq(reply)) CurrentLogin().Update([&](LoginState& st) { st.serviceQq = *qq; });
}

void LoginWindow::Login() {
  // A second click while the first login is still waiting does nothing.
  if (loginRunning_) return;
  HandlerScope scope(*this);
  loginRunning_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{loginRunning_};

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
  const protocol::Reply reply = protocol::Send(protocol::Api::Login,
                                               protocol::BuildUrl(s.bases, protocol::Api::Login, account, password));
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

  Remember(account, password);
  cleanupTimer.SetPeriod(0);
  ui::PumpDelay(Timings().loginHandoverMs);
  StopBannerStrip();
  if (options_.openHall) options_.openHall(this);
}

}  // namespace lanxi
