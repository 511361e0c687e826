// Page 7 "修改资料", ProfileWindow and the "开发者文档" link: the real
// HallWindow and ProfileWindow on the offscreen platform against the platform
// simulator on loopback. Every change is checked in the simulator's state and
// in the reply of the next login.
#include "business/account_settings.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <mutex>
#include <thread>

#include "business/profile_window.h"
#include "business/settings_rules.h"
#include "core/login_state.h"
#include "core/text.h"
#include "core/timing.h"
#include "entry/login_logic.h"
#include "entry/secret_store.h"
#include "protocol/request.h"
#include "simulator.h"
#include "support/join.h"
#include "support/qt_printers.h"
#include "support/request_log.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

using namespace lanxi;
namespace t = lanxi::settings_text;

namespace {

// What happened, in order: message boxes as "box:text/style", the exit hook
// as "exit", browser openings as "open:url".
struct Events {
  std::mutex mutex;
  std::vector<std::string> list;
  void Add(const std::string& e) {
    std::lock_guard lock(mutex);
    list.push_back(e);
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(list, {});
  }
};

std::string Join(const std::vector<std::string>& v) { return testing::Join(v, " | "); }

std::string Box(const std::string& text, int style = ui::StyleQuestion) {
  return "box:" + text + "/" + std::to_string(style);
}

// A secret store that notes the thread each call runs on.
class WatchedSecrets : public MemorySecretStore {
 public:
  bool Store(const std::string& account, const std::string& password) override {
    onGui_ = onGui_ || ui::IsGuiThread();
    ++stores_;
    return MemorySecretStore::Store(account, password);
  }
  bool CalledOnGui() const { return onGui_; }
  int Stores() const { return stores_; }

 private:
  std::atomic<bool> onGui_{false};
  std::atomic<int> stores_{0};
};

// The hall with page 7 attached; the exit hook and the browser are recorded.
struct Hall {
  QPointer<HallWindow> w = new HallWindow();
  WatchedSecrets secrets;
  bool browserWorks = true;
  explicit Hall(Events& events) {
    AccountSettingsOptions options;
    options.secrets = &secrets;
    options.openUrl = [this, &events](const std::string& url) {
      events.Add("open:" + url);
      return browserWorks;
    };
    AttachAccountSettings(*w, options);
    w->hooks.exitProgram = [&events] { events.Add("exit"); };
    w->show();
  }
  ~Hall() { delete w.data(); }
  const ProfilePage& page() const { return w->profile; }
};

}  // namespace

class AccountSettingsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<sim::Simulator> sim_;
  Events events_;

  std::vector<sim::LoggedRequest> Requests(const std::string& endpoint) const {
    return lanxi::testing::RequestsTo(*sim_, endpoint);
  }
  // The Login reply for these credentials, as the next start would see it.
  std::string LoginReply(const std::string& account, const std::string& password) const {
    const ServerBases bases = MakeServerBases(sim_->ApiHost(), sim_->Ports());
    return protocol::Request(protocol::BuildUrl(bases, protocol::Api::Login, account, password), 15000);
  }
  // Logs in as the demo account `index` (0 user, 1 developer) and makes it the current LoginState.
  void LogIn(int index) {
    const sim::DemoAccount a = sim_->DemoAccounts()[index];
    LoginState s;
    s.apiHost = sim_->ApiHost();
    s.webHost = sim_->WebHost();
    s.bases = MakeServerBases(sim_->ApiHost(), sim_->Ports());
    const std::string reply = LoginReply(a.account, a.password);
    QVERIFY2(FillLoginState(s, a.account, a.password, reply), reply.c_str());
    CurrentLogin().Set(s);
  }
  sim::AccountInfo Account(const std::string& name) const {
    sim::AccountInfo info;
    if (!sim_->GetAccount(name, &info)) qWarning("no account %s in the simulator", name.c_str());
    return info;
  }

 private slots:
  void initTestCase() {
    ui::InstallGuiBlockingWaiter();
    sim_ = std::make_unique<sim::Simulator>();
    QVERIFY(sim_->Start());
    ui::SetMessageBoxHandler([this](const std::string& text, int style) {
      events_.Add(Box(text, style));
      return ui::Ok;
    });
  }
  void init() {
    sim_->Reset();
    Timings().hallRequestMs = Timing().hallRequestMs;
    events_.Take();
    LogIn(0);
  }
  void cleanupTestCase() { ui::SetMessageBoxHandler(nullptr); }

  // Each refusal of the security change in its order; nothing goes to the server.
  void securityRefusals() {
    struct Case {
      const char* current;
      const char* answer;
      const char* message;
    };
    const Case cases[] = {
        {"", "新答案", t::kOldAnswerMissing},     {"   ", "新答案", t::kOldAnswerMissing},
        {"", "", t::kOldAnswerMissing},           {"岚汐小学", "", t::kNewAnswerMissing},
        {"岚汐小学", "  ", t::kNewAnswerMissing},
    };
    Hall h(events_);
    for (const auto& c : cases) {
      h.page().oldAnswer.SetText(c.current);
      h.page().newAnswer.SetText(c.answer);
      h.page().saveSecurity.Click();
      QCOMPARE(Join(events_.Take()), Box(c.message));
      QVERIFY2(Requests("xg_aq").empty(), c.message);
    }
  }

  // A change with "&", "#", "%", spaces and Chinese: the values reach the
  // server intact (answers without their spaces, the question as typed),
  // LoginState, the page and the next login show the new question.
  void securityChange() {
    Hall h(events_);
    QCOMPARE(h.page().oldQuestion.Text(), std::string("我的小学叫什么"));
    const std::string question = "我的 Q&A #1 是 100%?";
    h.page().oldAnswer.SetText(" 岚汐 小学 ");
    h.page().newQuestion.SetText(question);
    h.page().newAnswer.SetText("新 答&案#%20");
    h.page().saveSecurity.Click();
    QCOMPARE(Join(events_.Take()), Box("安全信息修改成功"));
    const auto sent = Requests("xg_aq");
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].query.at("w"), std::string("岚汐小学"));
    QCOMPARE(sent[0].query.at("xt"), question);
    QCOMPARE(sent[0].query.at("w1"), std::string("新答&案#%20"));
    QCOMPARE(Account("demo001").securityAnswer, std::string("新答&案#%20"));
    QCOMPARE(CurrentLogin().Get().securityQuestion, question);
    QCOMPARE(h.page().oldAnswer.Text(), std::string());
    QCOMPARE(h.page().newAnswer.Text(), std::string());
    QCOMPARE(h.page().newQuestion.Text(), question);  // not emptied
    QCOMPARE(h.page().oldQuestion.Text(), question);
    QCOMPARE(h.page().passwordQuestion.Text(), question);
    const auto fields = SplitText(LoginReply("demo001", "demo123456"), "|");
    QVERIFY(fields.size() >= 11);
    QCOMPARE(fields[4], question);

    // An empty new question goes out as an empty "&xt=" value.
    sim_->ClearRequestLog();
    h.page().oldAnswer.SetText("新答&案#%20");
    h.page().newQuestion.SetText("");
    h.page().newAnswer.SetText("第三个");
    h.page().saveSecurity.Click();
    QCOMPARE(Join(events_.Take()), Box("安全信息修改成功"));
    QCOMPARE(Requests("xg_aq").at(0).query.count("xt"), size_t(1));
    QCOMPARE(Requests("xg_aq").at(0).query.at("xt"), std::string());
    QCOMPARE(CurrentLogin().Get().securityQuestion, std::string());
  }

  // The server's refusal is shown as it is; nothing changes.
  void securityChangeRefusedByServer() {
    Hall h(events_);
    h.page().oldAnswer.SetText("错的答案");
    h.page().newQuestion.SetText("新问题");
    h.page().newAnswer.SetText("新答案");
    h.page().saveSecurity.Click();
    QCOMPARE(Join(events_.Take()), Box("原密保答案错误，修改失败"));
    QCOMPARE(CurrentLogin().Get().securityQuestion, std::string("我的小学叫什么"));
    QCOMPARE(h.page().oldAnswer.Text(), std::string("错的答案"));
    QCOMPARE(Account("demo001").securityAnswer, std::string("岚汐小学"));
  }

  // A slow server: the button shows that its request runs and takes no
  // clicks meanwhile; afterwards it reads as before.
  void buttonsShowTheirRequestRuns() {
    Hall h(events_);
    h.page().oldAnswer.SetText("错的答案");
    h.page().newQuestion.SetText("新问题");
    h.page().newAnswer.SetText("新答案");
    sim_->SetServiceDelayMs("account", 600);
    std::string during;
    QTimer::singleShot(200, [&] {
      during = h.page().saveSecurity.Text() + (h.page().saveSecurity.Enabled() ? "/enabled" : "/disabled");
    });
    h.page().saveSecurity.Click();
    sim_->SetServiceDelayMs("account", 0);
    QCOMPARE(during, std::string("正在保存…/disabled"));
    QCOMPARE(h.page().saveSecurity.Text(), std::string("修改安全信息"));
    QVERIFY(h.page().saveSecurity.Enabled());
    events_.Take();
  }

  // Refusals of the password change in order, and the length edges: a
  // password that passes goes to the server (the wrong answer makes the
  // server refuse it, so nothing changes) with its spaces removed.
  void passwordRefusalsAndEdges() {
    struct Case {
      const char* answer;
      const char* password;
      const char* confirmation;
      const char* message;  // nullptr: sent, with `sent` as "&p="
      const char* sent;
    };
    const Case cases[] = {
        {" ", "abcdef", "abcdef", t::kAnswerMissing, nullptr},
        {"错", "abcde", "abcde", t::kNewPasswordLength, nullptr},
        {"错", "ab cd e", "abcde", t::kNewPasswordLength, nullptr},  // 5 bytes once the spaces are gone
        {"错", "abcdefghijklmnop", "abcdefghijklmnop", t::kNewPasswordLength, nullptr},
        {"错", "密码密码密码密码", "密码密码密码密码", t::kNewPasswordLength, nullptr},  // 16 GBK bytes
        {"错", "abcdef", "abcde", t::kConfirmationShort, nullptr},
        {"错", "abcdef", "abcdeg", t::kConfirmationDiffers, nullptr},
        {"错", "abcdef", "abcdef", nullptr, "abcdef"},
        {"错", "abcdefghijklmno", "abcdefghijklmno", nullptr, "abcdefghijklmno"},
        {"错", "a b&c#d%e", "ab&c#d% e", nullptr, "ab&c#d%e"},
        {"错", "密码密码密码密", "密码密码密码密", nullptr, "密码密码密码密"},
    };
    Hall h(events_);
    for (const auto& c : cases) {
      sim_->ClearRequestLog();
      h.page().passwordAnswer.SetText(c.answer);
      h.page().newPassword.SetText(c.password);
      h.page().confirmPassword.SetText(c.confirmation);
      h.page().savePassword.Click();
      const auto sent = Requests("xg_mm");
      if (c.message) {
        QCOMPARE(Join(events_.Take()), Box(c.message));
        QVERIFY2(sent.empty(), c.password);
      } else {
        QCOMPARE(Join(events_.Take()), Box("密保答案错误，修改失败"));
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0].query.at("p"), std::string(c.sent));
        QCOMPARE(sent[0].query.at("w"), std::string(c.answer));
        QCOMPARE(h.page().newPassword.Text(), std::string(c.password));  // kept after a refusal
      }
    }
    QCOMPARE(Account("demo001").password, std::string("demo123456"));
    QCOMPARE(h.secrets.Stores(), 0);
  }

  // A successful change: the edits empty, the user is asked to log in again,
  // LoginState keeps the old password, the remembered password becomes the
  // new one (never on the GUI thread), and the next login takes it.
  void passwordChange() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    Hall h(events_);
    h.secrets.MemorySecretStore::Store("demo001", "demo123456");  // remembered at login
    h.page().passwordAnswer.SetText("岚汐 小学");
    h.page().newPassword.SetText(typed.toStdString());
    h.page().confirmPassword.SetText(typed.toStdString());
    h.page().savePassword.Click();
    QCOMPARE(Join(events_.Take()), Box(t::kPasswordChanged));
    const std::string password = expected.toStdString();
    QCOMPARE(Account("demo001").password, password);
    QCOMPARE(h.page().passwordAnswer.Text(), std::string());
    QCOMPARE(h.page().newPassword.Text(), std::string());
    QCOMPARE(h.page().confirmPassword.Text(), std::string());
    QCOMPARE(CurrentLogin().Get().password, std::string("demo123456"));
    QCOMPARE(h.secrets.Secrets().at("demo001"), password);
    QVERIFY2(!h.secrets.CalledOnGui(), "the secret store was called on the GUI thread");
    LoginState next;
    QVERIFY(FillLoginState(next, "demo001", password, LoginReply("demo001", password)));
    QCOMPARE(LoginReply("demo001", "demo123456"), std::string("账号或密码错误"));
  }
  void passwordChange_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("symbols and spaces") << "n&w #%pa ss1"
                                        << "n&w#%pass1";
    QTest::newRow("Chinese, 14 GBK bytes") << "密码 密码密码密"
                                           << "密码密码密码密";
  }

  // Refusals of the profile save in order; nothing goes to the server.
  void profileRefusals() {
    struct Case {
      const char* answer;
      const char* qq;
      const char* name;
      const char* alipay;
      const char* message;
    };
    const Case cases[] = {
        {" ", "123456", "张三", "a@b.c", t::kAnswerMissing},
        {"岚汐小学", "12345", "张三", "a@b.c", t::kQqInvalid},
        {"岚汐小学", "123 45", "张三", "a@b.c", t::kQqInvalid},
        {"岚汐小学", "", "张三", "a@b.c", t::kQqInvalid},
        {"岚汐小学", "号码", "张三", "a@b.c", t::kQqInvalid},       // 4 GBK bytes
        {"岚汐小学", "abcdef", " ", "a@b.c", t::kFullNameMissing},  // six letters pass
        {"岚汐小学", "123456", "", "a@b.c", t::kFullNameMissing},
        {"岚汐小学", "123456", "张三", "  ", t::kAlipayMissing},
    };
    ProfileWindow profile;
    for (const auto& c : cases) {
      profile.answer.SetText(c.answer);
      profile.qq.SetText(c.qq);
      profile.fullName.SetText(c.name);
      profile.alipay.SetText(c.alipay);
      profile.save.Click();
      QCOMPARE(Join(events_.Take()), Box(c.message));
      QVERIFY2(Requests("xg_zl").empty(), c.message);
    }
  }

  // ">>点击修改个人信息<<" opens ProfileWindow modally, filled from LoginState
  // with the focus in the answer box; a save sends the space-free values,
  // LoginState keeps them as typed, the window stays open, the next window
  // and the next login show the new values.
  void profileSave() {
    Hall h(events_);
    std::vector<std::string> seen;
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
      auto* profile = qobject_cast<ProfileWindow*>(QApplication::activeModalWidget());
      if (!profile) {
        seen.push_back("no modal ProfileWindow");
        return;
      }
      seen = {profile->windowTitle().toStdString(), profile->qq.Text(), profile->fullName.Text(),
              profile->alipay.Text(), profile->focusWidget() == profile->answer.Widget() ? "focus" : "no focus"};
      profile->answer.SetText("岚汐 小学");
      profile->qq.SetText("876 54321");
      profile->fullName.SetText("李 雷&#%");
      profile->alipay.SetText("li lei@example.com");
      profile->save.Click();
      stayedOpen = profile->isVisible();
      seen.push_back(profile->answer.Text().empty() ? "answer emptied" : "answer kept");
      profile->close();
    });
    QTest::mousePress(h.page().editProfile.Get(), Qt::LeftButton);
    QCOMPARE(Join(seen), Join({"个人信息", "12345678", "张三", "demo001@example.com", "focus", "answer emptied"}));
    QVERIFY(stayedOpen);
    QCOMPARE(Join(events_.Take()), Box("个人资料修改成功"));
    const auto sent = Requests("xg_zl");
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].query.at("w"), std::string("岚汐小学"));
    QCOMPARE(sent[0].query.at("q"), std::string("87654321"));
    QCOMPARE(sent[0].query.at("z"), std::string("李雷&#%"));
    QCOMPARE(sent[0].query.at("f"), std::string("lilei@example.com"));
    const LoginState s = CurrentLogin().Get();
    QCOMPARE(s.contactQq, std::string("876 54321"));
    QCOMPARE(s.realName, std::string("李 雷&#%"));
    QCOMPARE(s.alipayAccount, std::string("li lei@example.com"));
    ProfileWindow again;
    QCOMPARE(again.qq.Text(), std::string("876 54321"));
    QCOMPARE(again.fullName.Text(), std::string("李 雷&#%"));
    const auto fields = SplitText(LoginReply("demo001", "demo123456"), "|");
    QVERIFY(fields.size() >= 11);
    QCOMPARE(Join({fields[5], fields[6], fields[7]}), Join({"87654321", "李雷&#%", "lilei@example.com"}));
  }

  // A wrong answer: the server's text, LoginState and the edits unchanged.
  void profileRefusedByServer() {
    ProfileWindow profile;
    profile.answer.SetText("错");
    profile.qq.SetText("999999");
    profile.save.Click();
    QCOMPARE(Join(events_.Take()), Box("密保答案错误，修改失败"));
    QCOMPARE(CurrentLogin().Get().contactQq, std::string("12345678"));
    QCOMPARE(profile.answer.Text(), std::string("错"));
    QCOMPARE(Account("demo001").contactQq, std::string("12345678"));
  }

  // Users are refused before the amount is read; developers below 50 yuan
  // are refused; nothing goes to the server and the hall stays.
  void withdrawalRefusals() {
    struct Case {
      int account;  // 0 user, 1 developer
      const char* amount;
      std::string event;
    };
    const Case cases[] = {
        {0, "abc", Box(t::kUsersRefused, ui::StyleOk)},
        {0, "100", Box(t::kUsersRefused, ui::StyleOk)},
        {1, "49.9", Box(t::kAmountTooLow)},
        {1, "abc", Box(t::kAmountTooLow)},
        {1, "", Box(t::kAmountTooLow)},
        {1, "-60", Box(t::kAmountTooLow)},
    };
    for (const auto& c : cases) {
      LogIn(c.account);
      Hall h(events_);
      h.page().withdrawalAmount.SetText(c.amount);
      h.page().applyWithdrawal.Click();
      QCOMPARE(Join(events_.Take()), c.event);
      QVERIFY2(Requests("tj").empty(), c.amount);
      QVERIFY(h.w && h.w->isVisible());
    }
  }

  // "1e9" reads as a number above 50 and goes to the server as typed; the
  // server's refusal is shown and the hall stays.
  void withdrawalRefusedByServer() {
    LogIn(1);
    Hall h(events_);
    h.page().withdrawalAmount.SetText("1e9");
    h.page().applyWithdrawal.Click();
    QCOMPARE(Join(events_.Take()), Box("提现金额最低50元起"));
    QCOMPARE(Requests("tj").at(0).query.at("j"), std::string("1e9"));
    QVERIFY(h.w && h.w->isVisible());
  }

  // "50": the server answers "处理中"; the reply is shown, then the hall goes
  // away and the program ends through the exit hook. The next login shows the
  // smaller developer balance.
  void withdrawalAccepted() {
    LogIn(1);
    Hall h(events_);
    QCOMPARE(h.page().withdrawalAmount.Text(), std::string("50"));
    h.page().applyWithdrawal.Click();
    QCOMPARE(Join(events_.Take()), Join({Box("提现申请已提交，处理中，次日中午到账"), "exit"}));
    QVERIFY(QTest::qWaitFor([&] { return h.w.isNull(); }, 5000));
    const auto withdrawals = sim_->Withdrawals();
    QCOMPARE(withdrawals.size(), size_t(1));
    QCOMPARE(withdrawals[0].amount, std::string("50"));
    const auto fields = SplitText(LoginReply("dev0001", "dev123456"), "|");
    QVERIFY(fields.size() >= 11);
    QCOMPARE(fields[1], std::string("270.50"));
  }

  // A request that brings no reply says why instead of showing an empty box;
  // nothing changes.
  void failedRequests() {
    Timings().hallRequestMs = 1000;
    sim_->SetServiceDown("account", true);
    Hall h(events_);
    h.page().oldAnswer.SetText("岚汐小学");
    h.page().newAnswer.SetText("新答案");
    h.page().saveSecurity.Click();
    const auto shown = events_.Take();
    QCOMPARE(shown.size(), size_t(1));
    QVERIFY2(StartsWith(shown[0], "box:网络连接失败："), shown[0].c_str());
    QCOMPARE(h.page().oldAnswer.Text(), std::string("岚汐小学"));
    QCOMPARE(CurrentLogin().Get().securityQuestion, std::string("我的小学叫什么"));
    sim_->SetServiceDown("account", false);

    LogIn(1);
    sim_->SetServiceDown("withdraw", true);
    Hall d(events_);
    d.page().applyWithdrawal.Click();
    const auto withdrawal = events_.Take();
    QCOMPARE(withdrawal.size(), size_t(1));
    QVERIFY2(StartsWith(withdrawal[0], "box:网络连接失败："), withdrawal[0].c_str());
    QVERIFY(d.w && d.w->isVisible());
    sim_->SetServiceDown("withdraw", false);
  }

  // "开发者文档" opens "http://" + web host + "/api.html" in the browser; when
  // no browser opens, the address is shown.
  void documentationLink() {
    Hall h(events_);
    QVERIFY2(QTest::qWaitFor([&] { return h.w->FirstActivationDone(); }, 5000), "the hall was never activated");
    const std::string url = "http://" + sim_->WebHost() + "/api.html";
    QTest::mousePress(h.w->numbers.documentation.Get(), Qt::LeftButton);
    QCOMPARE(Join(events_.Take()), "open:" + url);
    h.browserWorks = false;
    QTest::mousePress(h.w->numbers.documentation.Get(), Qt::LeftButton);
    QCOMPARE(Join(events_.Take()), Join({"open:" + url, Box(t::kBrowserFailed + url)}));
  }
};

QTEST_MAIN(AccountSettingsTest)
#include "account_settings_test.moc"
