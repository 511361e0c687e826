// RegisterWindow on the offscreen platform against the simulator.
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QtTest>

#include <memory>

#include "core/config.h"
#include "core/text.h"
#include "core/timing.h"
#include "entry/register_logic.h"
#include "net/captcha_cipher.h"
#include "entry/register_window.h"
#include "simulator.h"
#include "support/qt_printers.h"
#include "support/request_log.h"
#include "support/simulator_config.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

using namespace lanxi;

namespace {

// The keys of a raw request target, in the order they were sent.
QStringList KeyOrder(const std::string& rawPath) {
  // Everything after the first '/' past position 0 is taken as the query; for a target such as
  // /ZC/username=a&password=b the keys are username and password, in that order.
  QStringList keys;
  const std::string query = rawPath.substr(rawPath.find('/', 1) + 1);
  for (const std::string& pair : SplitText(query, "&")) keys << QString::fromStdString(TextLeftOfFirst(pair, "=", false, true));
  return keys;
}

// Returns the canvas's first line, or an empty string when it holds none.
std::string CanvasText(const ui::Canvas& c) {
  auto lines = c.Lines();
  return lines.empty() ? std::string() : lines[0];
}

}  // namespace

// Each slot gets a fresh simulator and empty message and registration logs from init().
class RegisterWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<sim::Simulator> sim_;
  // Each shown message box as its text and style.
  std::vector<std::pair<std::string, int>> messages_;
  // Filled by the onRegistered callback; an empty list means the window reported no registration.
  std::vector<std::pair<std::string, std::string>> registered_;

  // With create false the window is shown but not created, so a test can act before the first
  // captcha fetch; otherwise it waits until every fetch has finished.
  std::unique_ptr<RegisterWindow> MakeWindow(bool create = true) {
    RegisterWindow::Options o;
    o.onRegistered = [this](const std::string& a, const std::string& p) { registered_.emplace_back(a, p); };
    auto w = std::make_unique<RegisterWindow>(o);
    w->show();
    if (create) {
      w->Create();
      WaitForCaptchas(*w);
    }
    return w;
  }
  static void WaitForCaptchas(RegisterWindow& w) {
    // Polls for up to 5000 ms while handling events, so fetches that finish on the event loop can
    // complete.
    QTRY_COMPARE_WITH_TIMEOUT(w.CaptchaFetchesRunning(), 0, 5000);
  }

  void FillUser(RegisterWindow& w, const std::string& account, const std::string& password,
                const std::string& confirmation, const std::string& qq, const std::string& question,
                const std::string& answer) {
    w.userAccount.SetText(account);
    w.userPassword.SetText(password);
    w.userConfirmation.SetText(confirmation);
    w.userQq.SetText(qq);
    w.userQuestion.SetText(question);
    w.userAnswer.SetText(answer);
  }

 private slots:
  void init() {
    sim_ = std::make_unique<sim::Simulator>();
    QVERIFY(sim_->Start());
    CurrentLogin().Set(LoginState{});
    test::UseConfig(test::SimulatorConfig(*sim_));
    messages_.clear();
    registered_.clear();
    ui::SetMessageBoxHandler([this](const std::string& text, int style) {
      messages_.emplace_back(text, style);
      return int(ui::Ok);
    });
  }
  // Timings are reset even though init() leaves them alone, so a change made by any test is
  // undone.
  void cleanup() {
    ui::SetMessageBoxHandler(nullptr);
    sim_.reset();
    Timings() = Timing{};
  }

  void formMatchesTheDesign() {
    // Not created, so the layout is checked without a captcha fetch.
    auto w = MakeWindow(false);
    QCOMPARE(w->windowTitle(), QString("岚汐注册"));
    QCOMPARE(w->size(), QSize(424, 361));
    auto* tabs = w->findChild<QTabWidget*>("选择夹1");
    QVERIFY(tabs);
    QCOMPARE(tabs->geometry(), QRect(0, 3, 424, 333));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QString("注册用户"));
    QCOMPARE(tabs->tabText(1), QString("注册开发者"));
    struct Item {
      int tab;
      const char* name;
      QRect place;
      const char* text;    // the control's own text (nullptr: not checked)
      const char* label;   // the label beside it (nullptr: none)
    };
    const Item items[] = {
        {0, "分组框1", {-2, 19, 424, 56}, nullptr, nullptr},
        {0, "编辑框_用户账号", {68, 80, 104, 24}, "", "账号："},
        {0, "编辑框_用户密码", {68, 122, 104, 24}, "", "密码："},
        {0, "编辑框_用户确认密码", {252, 80, 104, 24}, "", "确定密码："},
        {0, "编辑框_联系QQ", {68, 167, 104, 24}, "", "Q  Q："},
        {0, "编辑框_密保问题", {252, 121, 104, 24}, "", "密保问题："},
        {0, "编辑框_密保答案", {252, 165, 104, 24}, "", "密保答案："},
        {0, "编辑框_用户注册验证码", {146, 209, 118, 24}, "", "请输入大小写验证码："},
        {0, "画板_用户注册验证码", {272, 208, 85, 24}, nullptr, nullptr},
        {0, "超级按钮_用户注册", {112, 256, 184, 32}, "立即注册", nullptr},
        {1, "分组框2", {-2, 19, 424, 56}, nullptr, nullptr},
        {1, "编辑框_开发者账号", {64, 82, 104, 24}, "", "账号："},
        {1, "编辑框_开发者密码", {64, 122, 104, 24}, "", "密码："},
        {1, "编辑框_开发者确认密码", {254, 82, 104, 24}, "", "确定密码："},
        {1, "编辑框_开发者联系QQ", {64, 166, 104, 24}, "", "Q  Q："},
        {1, "编辑框_开发者密保问题", {254, 120, 104, 24}, "", "密保问题："},
        {1, "编辑框_开发者密保答案", {255, 166, 104, 24}, "", "密保答案："},
        {1, "编辑框_开发者名字", {64, 210, 104, 24}, "", "真名："},
        {1, "编辑框_开发者支付宝号", {255, 208, 104, 24}, "", "支付宝号："},
        {1, "编辑框_开发者注册验证码", {143, 252, 121, 24}, "", "请输入大小写验证码："},
        {1, "画板_开发者验证码", {272, 251, 85, 24}, nullptr, nullptr},
        {1, "超级按钮_开发者注册", {111, 288, 184, 32}, "立即注册", nullptr},
    };
    // Content(i) gives tab i's page, so each control is looked for only on its own tab.
    auto* pages = static_cast<ui::PageSwitcherWidget*>(tabs);
    for (const Item& it : items) {
      QWidget* page = pages->Content(it.tab);
      QWidget* c = page->findChild<QWidget*>(it.name);
      QVERIFY2(c, it.name);
      QCOMPARE(c->geometry(), it.place);
      if (it.text) QCOMPARE(QString::fromStdString(ui::Control(c).Text()), QString(it.text));
      if (it.label) {
        // Its label ends left of the box on the same row and shows its whole text.
        QLabel* found = nullptr;
        // A label belongs to a box when it shares the box's top and ends left of it; if several
        // match, the last one found is used.
        for (QLabel* l : page->findChildren<QLabel*>())
          if (l->text() == it.label && l->geometry().top() == it.place.top() && l->geometry().right() < it.place.left())
            found = l;
        QVERIFY2(found, it.name);
        // The label's full text must fit inside its content rect, so none of it is cut off.
        QVERIFY2(found->fontMetrics().horizontalAdvance(found->text()) <= found->contentsRect().width(), it.label);
      }
    }
    for (const char* group : {"分组框1", "分组框2"}) {
      auto* g = w->findChild<QGroupBox*>(group);
      QVERIFY(g);
      auto* notice = g->findChild<QLabel*>();
      QVERIFY2(notice, group);
      // Both group boxes carry the same notice, with \r\n line breaks.
      QCOMPARE(notice->text(), QString("温馨提示：\r\n\r\n感谢使用岚汐短信接码平台！再次提醒您请勿用于非法用途！\r\n\r\n"));
    }
  }

  // Every check of the user and the developer tab, in order; a row that passes
  // them all reaches the server.
  void registrationChecks_data() {
    QTest::addColumn<bool>("developer");
    QTest::addColumn<QStringList>("boxes");  // account, password, confirmation, qq, question, answer, name, alipay
    QTest::addColumn<QString>("message");    // empty: the checks pass and "ZC" goes out
    // Starts from a row that passes every check and replaces entries by position; "=" keeps the
    // default. For example, {"=", "abc12", "abc123"} changes only the password to abc12.
    auto ok = [](QStringList changes) {
      QStringList b = {"user01", "abc123", "abc123", "12345", "问题", "答案", "张三", "ali@x.com"};
      for (int i = 0; i < changes.size(); ++i)
        if (changes[i] != "=") b[i] = changes[i];
      return b;
    };
    QTest::newRow("user passes") << false << ok({}) << "";
    QTest::newRow("chinese account") << false << ok({"岚汐user"}) << "注册不支持中文或字符";
    // "a_" is refused for its character before its length is checked.
    QTest::newRow("underscore before length") << false << ok({"a_"}) << "注册不支持中文或字符";
    // The same short account is worded differently on the developer tab.
    QTest::newRow("5-byte account") << false << ok({"user1"}) << "用户名长度必须大于6位。";
    QTest::newRow("5-byte account, developer wording") << true << ok({"user1"}) << "账号长度必须大于6位。";
    QTest::newRow("5-byte password") << false << ok({"=", "abc12", "abc123"}) << "密码长度必须大于6位。";
    QTest::newRow("5-byte confirmation") << false << ok({"=", "=", "abc12"}) << "确认密码长度必须大于6位。";
    QTest::newRow("last letter differs") << false << ok({"=", "abc123", "abc124"}) << "密码与确认密码不一致。";
    QTest::newRow("2-byte answer") << false << ok({"=", "=", "=", "=", "=", "ab"}) << "安全答案必须大于3位。";
    // A single Chinese character fails the answer check just like the two-letter row.
    QTest::newRow("one chinese answer = 2 bytes") << false << ok({"=", "=", "=", "=", "=", "答"}) << "安全答案必须大于3位。";
    QTest::newRow("17-byte account") << false << ok({"abcdefghijklmnopq"}) << "用户名长度必须小于16位。";
    QTest::newRow("17-byte account, developer") << true << ok({"abcdefghijklmnopq"}) << "账号长度必须小于16位。";
    QTest::newRow("17-byte passwords") << false << ok({"=", "abcdefghijklmnopq", "abcdefghijklmnopq"})
                                       << "密码长度必须小于16位。";
    QTest::newRow("4-digit QQ") << false << ok({"=", "=", "=", "1234"}) << "QQ号位数必须大于6位";
    // Five digits is the least that passes, whatever the four-digit message says.
    QTest::newRow("5-digit QQ passes") << false << ok({"=", "=", "=", "12345"}) << "";
    QTest::newRow("no question") << false << ok({"=", "=", "=", "=", ""}) << "请输入密保问题，方便找回密码";
    // A question made only of blanks counts as empty; the alipay row below does the same with a
    // single blank.
    QTest::newRow("blank-only question") << false << ok({"=", "=", "=", "=", "   "}) << "请输入密保问题，方便找回密码";
    QTest::newRow("developer passes") << true << ok({}) << "";
    QTest::newRow("developer without name") << true << ok({"=", "=", "=", "=", "=", "=", ""})
                                            << "请输入正确的名字，否则不给提现";
    QTest::newRow("developer without alipay") << true << ok({"=", "=", "=", "=", "=", "=", "=", " "})
                                              << "请输入支付宝账号，用于开发者对接提现";
    QTest::newRow("developer without question") << true << ok({"=", "=", "=", "=", ""})
                                                << "请输入开发者密保问题，方便更改信息";
    // Many boxes are wrong, yet only the account message appears.
    QTest::newRow("account first of many faults") << true << ok({"abc", "1", "2", "1", "", "", "", ""})
                                                  << "账号长度必须大于6位。";
  }
  void registrationChecks() {
    QFETCH(bool, developer);
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    auto w = MakeWindow();
    // Cleared after creation, so the log holds only what this click sends.
    sim_->ClearRequestLog();
    std::vector<ui::EditBox> edits =
        developer ? std::vector<ui::EditBox>{w->developerAccount, w->developerPassword, w->developerConfirmation,
                                             w->developerQq, w->developerQuestion, w->developerAnswer,
                                             w->developerFullName, w->developerAlipay}
                  : std::vector<ui::EditBox>{w->userAccount, w->userPassword, w->userConfirmation,
                                             w->userQq, w->userQuestion, w->userAnswer};
    // The user tab has six boxes, so the last two entries of each row are not used there.
    for (size_t i = 0; i < edits.size(); ++i) edits[i].SetText(boxes[int(i)].toStdString());
    (developer ? w->registerDeveloper : w->registerUser).Click();
    QCOMPARE(messages_.size(), size_t(1));
    // Style 32 appears in every row, pass or fail.
    QCOMPARE(messages_[0].second, 32);
    if (message.isEmpty()) {
      QCOMPARE(lanxi::testing::RequestCount(*sim_, "ZC"), 1);
      // No captcha typed: the server refuses it.
      QCOMPARE(QString::fromStdString(messages_[0].first), QString("验证码错误"));
    } else {
      QCOMPARE(QString::fromStdString(messages_[0].first), message);
      QCOMPARE(lanxi::testing::RequestCount(*sim_, "ZC"), 0);
    }
    QVERIFY(registered_.empty());
  }

  void userRegistrationFillsTheLogin() {
    auto w = MakeWindow();
    const std::string captcha = CanvasText(w->userCaptchaCanvas);
    QVERIFY2(captcha.size() >= 4, captcha.c_str());
    // The inputs carry blanks and the characters & # %; the password and the confirmation differ
    // only by a blank and still match once blanks are removed.
    FillUser(*w, " new user1 ", "p&#%w 1", "p&#%w1", " 12345 ", "我的 问题&#%?", " 答 案&=x");
    w->userCaptcha.SetText(captcha);
    sim_->ClearRequestLog();
    w->registerUser.Click();
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(messages_[0].first, std::string("注册成功"));
    QCOMPARE(messages_[0].second, 32);
    QCOMPARE(registered_.size(), size_t(1));
    // The callback gets the values with blanks removed, not the typed text.
    QCOMPARE(registered_[0].first, std::string("newuser1"));
    QCOMPARE(registered_[0].second, std::string("p&#%w1"));
    // Blanks are gone from the boxes.
    QCOMPARE(w->userAccount.Text(), std::string("newuser1"));
    QCOMPARE(w->userQuestion.Text(), std::string("我的问题&#%?"));
    // The request: exact key order, every value intact at the server.
    auto log = sim_->RequestLog();
    QCOMPARE(log.size(), size_t(1));
    const sim::LoggedRequest& r = log[0];
    QCOMPARE(r.endpoint, std::string("ZC"));
    QCOMPARE(KeyOrder(r.path), (QStringList{"username", "password", "password1", "QQ", "Referee", "problem", "Answer",
                                            "yzm", "type"}));
    QCOMPARE(r.query.at("username"), std::string("newuser1"));
    QCOMPARE(r.query.at("password"), std::string("p&#%w1"));
    QCOMPARE(r.query.at("password1"), std::string("p&#%w1"));
    QCOMPARE(r.query.at("QQ"), std::string("12345"));
    // Referee is sent, but empty.
    QCOMPARE(r.query.at("Referee"), std::string());
    QCOMPARE(r.query.at("problem"), std::string("我的问题&#%?"));
    QCOMPARE(r.query.at("Answer"), std::string("答案&=x"));
    QCOMPARE(r.query.at("type"), std::string("用户"));
    // The captcha value travels as its Base64 text, unescaped.
    const std::string value = captcha::Encipher(captcha, sim_->CipherKeyText());
    QVERIFY2(Contains(r.path, "&yzm=" + value + "&type="), r.path.c_str());
    // The question travels in percent form: every byte escaped, letters too.
    QVERIFY2(Contains(r.path, "&problem=%E6%88%91%E7%9A%84%E9%97%AE%E9%A2%98%26%23%25%3F&Answer="), r.path.c_str());
    // The server stored the decoded values, so no escaping was lost in transit.
    sim::AccountInfo a;
    QVERIFY(sim_->GetAccount("newuser1", &a));
    QCOMPARE(a.role, std::string("用户"));
    QCOMPARE(a.securityQuestion, std::string("我的问题&#%?"));
    QCOMPARE(a.securityAnswer, std::string("答案&=x"));
    QVERIFY(w->isVisible());  // the window stays open
  }

  // An account with '.' and '@' is accepted, and the blank in the real name is removed before it
  // is sent.
  void developerRegistrationFillsTheLogin() {
    auto w = MakeWindow();
    tabsToDeveloper(*w);
    const std::string captcha = CanvasText(w->developerCaptchaCanvas);
    QVERIFY2(captcha.size() >= 4, captcha.c_str());
    w->developerAccount.SetText("Dev.0001@x");
    w->developerPassword.SetText("dev123456");
    w->developerConfirmation.SetText("dev123456");
    w->developerQq.SetText("987654");
    w->developerQuestion.SetText("你好");
    w->developerAnswer.SetText("世界%");
    w->developerFullName.SetText("张 三");
    w->developerAlipay.SetText("pay@alipay.com");
    w->developerCaptcha.SetText(captcha);
    sim_->ClearRequestLog();
    w->registerDeveloper.Click();
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(messages_[0].first, std::string("注册成功"));
    QCOMPARE(registered_.size(), size_t(1));
    QCOMPARE(registered_[0], (std::pair<std::string, std::string>{"Dev.0001@x", "dev123456"}));
    const sim::LoggedRequest r = sim_->RequestLog().at(0);
    // The developer request adds Fullname and account between QQ and Referee.
    QCOMPARE(KeyOrder(r.path), (QStringList{"username", "password", "password1", "QQ", "Fullname", "account",
                                            "Referee", "problem", "Answer", "yzm", "type"}));
    QVERIFY2(Contains(r.path, "&problem=%E4%BD%A0%E5%A5%BD&"), r.path.c_str());
    QCOMPARE(r.query.at("Fullname"), std::string("张三"));
    QCOMPARE(r.query.at("account"), std::string("pay@alipay.com"));
    QCOMPARE(r.query.at("type"), std::string("开发者"));
    sim::AccountInfo a;
    QVERIFY(sim_->GetAccount("Dev.0001@x", &a));
    QCOMPARE(a.role, std::string("开发者"));
    QCOMPARE(a.realName, std::string("张三"));
    QCOMPARE(a.securityAnswer, std::string("世界%"));
  }

  void wrongCaptchaAndDeadServer() {
    auto w = MakeWindow();
    FillUser(*w, "newuser2", "abc123", "abc123", "12345", "问", "答案");
    // A captcha that was never issued: the server refuses, nothing is filled in.
    w->userCaptcha.SetText(CanvasText(w->userCaptchaCanvas) + "x");
    w->registerUser.Click();
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(messages_[0].first, std::string("验证码错误"));
    QVERIFY(registered_.empty());
    sim::AccountInfo none;
    QVERIFY(!sim_->GetAccount("newuser2", &none));
    // The server unreachable: the reason is shown, never an empty box.
    sim_->SetServiceDown("account", true);
    w->registerUser.Click();
    QCOMPARE(messages_.size(), size_t(2));
    // The message must carry a reason after the prefix.
    QVERIFY2(StartsWith(messages_[1].first, "网络连接失败：") && messages_[1].first.size() > strlen("网络连接失败："),
             messages_[1].first.c_str());
    QVERIFY(registered_.empty());
  }

  // The window holds one captcha, the newest the server issued to it, shown
  // on both canvases. It is fetched when a canvas is first shown and when
  // the user asks (double click, left click); repaints, showing again and
  // switching tabs keep it.
  void captchaChangesOnlyWhenAsked() {
    auto w = MakeWindow();
    QCOMPARE(lanxi::testing::RequestCount(*sim_, "yzm"), 1);  // the user canvas, shown at creation
    const std::string first = CanvasText(w->userCaptchaCanvas);
    QCOMPARE(first, sim_->LastCaptcha());
    // A repaint and hiding and showing the window again must not start a fetch; the short wait
    // lets any queued event run first.
    w->userCaptchaCanvas.Get()->repaint();
    w->hide();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTest::qWait(50);
    QCOMPARE(lanxi::testing::RequestCount(*sim_, "yzm"), 1);
    QCOMPARE(CanvasText(w->userCaptchaCanvas), first);

    // A left click on the user canvas: a new captcha, on both canvases.
    QTest::mouseClick(w->userCaptchaCanvas.Get(), Qt::LeftButton);
    WaitForCaptchas(*w);
    QCOMPARE(lanxi::testing::RequestCount(*sim_, "yzm"), 2);
    QCOMPARE(CanvasText(w->userCaptchaCanvas), sim_->LastCaptcha());
    QCOMPARE(CanvasText(w->developerCaptchaCanvas), sim_->LastCaptcha());
    // A right click is no request for a new one.
    QTest::mouseClick(w->userCaptchaCanvas.Get(), Qt::RightButton);
    QTest::qWait(50);
    QCOMPARE(lanxi::testing::RequestCount(*sim_, "yzm"), 2);

    // The developer tab's first opening fetches one more; later openings none.
    tabsToDeveloper(*w);
    QCOMPARE(lanxi::testing::RequestCount(*sim_, "yzm"), 3);
    QCOMPARE(CanvasText(w->developerCaptchaCanvas), sim_->LastCaptcha());
    // A double click on the developer canvas.
    QTest::mouseDClick(w->developerCaptchaCanvas.Get(), Qt::LeftButton);
    WaitForCaptchas(*w);
    const int afterClick = lanxi::testing::RequestCount(*sim_, "yzm");
    // The check asks only for at least one more fetch after the double click, not for an exact
    // count.
    QVERIFY(afterClick > 3);
    QCOMPARE(CanvasText(w->developerCaptchaCanvas), sim_->LastCaptcha());
    // Switching tabs back and forth after the first opening starts no fetch.
    w->tabs.SetCurrentPage(0);
    w->tabs.SetCurrentPage(1);
    w->tabs.SetCurrentPage(0);
    QTest::qWait(50);
    QCOMPARE(lanxi::testing::RequestCount(*sim_, "yzm"), afterClick);
    // Back on the user tab, the captcha shown is still the newest issued.
    QCOMPARE(CanvasText(w->userCaptchaCanvas), sim_->LastCaptcha());
  }

  // Clicks while a captcha is on its way start no second fetch: the one on
  // its way is the newest, and a second would make it stale.
  void oneCaptchaFetchAtATime() {
    // The 400 ms delay keeps the first fetch running while the clicks, the refresh call and the
    // first opening of the developer tab arrive; all of them are served by it.
    sim_->SetServiceDelayMs("account", 400);
    auto w = MakeWindow(false);
    w->Create();
    QCOMPARE(w->CaptchaFetchesRunning(), 1);
    for (int i = 0; i < 3; ++i) QTest::mouseClick(w->userCaptchaCanvas.Get(), Qt::LeftButton);
    w->RefreshCaptcha(true);
    tabsToDeveloper(*w);  // the first opening, served by the fetch on its way
    WaitForCaptchas(*w);
    // The extra wait gives a late second fetch time to show up in the count.
    QTest::qWait(100);
    QCOMPARE(lanxi::testing::RequestCount(*sim_, "yzm"), 1);
    QCOMPARE(CanvasText(w->userCaptchaCanvas), sim_->LastCaptcha());
    QCOMPARE(CanvasText(w->developerCaptchaCanvas), sim_->LastCaptcha());
  }

  // A server that takes only the newest captcha it issued: whichever tab
  // registers, the captcha it shows is accepted.
  void theCaptchaShownIsTheOneTheServerTakes_data() {
    QTest::addColumn<bool>("developer");
    QTest::newRow("user tab after the developer tab was opened") << false;
    QTest::newRow("developer tab") << true;
  }
  void theCaptchaShownIsTheOneTheServerTakes() {
    QFETCH(bool, developer);
    // With only the newest captcha accepted, the one fetched when the developer tab opens must
    // also be the one shown on the user tab.
    sim_->SetCaptchaNewestOnly(true);
    auto w = MakeWindow();
    tabsToDeveloper(*w);
    if (!developer) w->tabs.SetCurrentPage(0);
    if (!developer) {
      FillUser(*w, "newest01", "abc123", "abc123", "12345", "问", "答案答案");
      w->userCaptcha.SetText(CanvasText(w->userCaptchaCanvas));
      w->registerUser.Click();
    } else {
      w->developerAccount.SetText("newest02");
      w->developerPassword.SetText("abc123");
      w->developerConfirmation.SetText("abc123");
      w->developerQq.SetText("12345");
      w->developerQuestion.SetText("问");
      w->developerAnswer.SetText("答案答案");
      w->developerFullName.SetText("张三");
      w->developerAlipay.SetText("pay@alipay.com");
      w->developerCaptcha.SetText(CanvasText(w->developerCaptchaCanvas));
      w->registerDeveloper.Click();
    }
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(messages_[0].first, std::string("注册成功"));
  }

  void captchaWhileTheServerIsSlowOrDown() {
    // Slow: the window takes input while the captcha is on its way.
    sim_->SetServiceDelayMs("account", 300);
    auto w = MakeWindow(false);
    w->Create();
    // While the fetch is delayed the canvas shows the loading text.
    QCOMPARE(CanvasText(w->userCaptchaCanvas), std::string(RegisterWindow::kCaptchaLoading));
    w->userAccount.SetText("typing");
    // Typing still works during the fetch, so the GUI thread is not blocked.
    QTest::keyClicks(w->userAccount.Widget(), "x");
    QCOMPARE(w->userAccount.Text(), std::string("typingx"));
    WaitForCaptchas(*w);
    QCOMPARE(CanvasText(w->userCaptchaCanvas).size() >= 4, true);
    // Down: the canvas says so, and a click tries again.
    sim_->SetServiceDelayMs("account", 0);
    sim_->SetServiceDown("account", true);
    // With the service down the canvas shows the failure text, and its tooltip carries the network
    // message.
    w->RefreshCaptcha(false);
    WaitForCaptchas(*w);
    QCOMPARE(CanvasText(w->userCaptchaCanvas), std::string(RegisterWindow::kCaptchaFailed));
    QVERIFY(w->userCaptchaCanvas.Get()->toolTip().startsWith("网络连接失败："));
    sim_->SetServiceDown("account", false);
    // A left click after recovery fetches again and shows the new captcha.
    QTest::mouseClick(w->userCaptchaCanvas.Get(), Qt::LeftButton);
    WaitForCaptchas(*w);
    QCOMPARE(CanvasText(w->userCaptchaCanvas), sim_->LastCaptcha());
    // Closing the window while a captcha is on its way cuts the fetch short
    // instead of waiting out its 15-second time-out.
    sim_->SetServiceDelayMs("account", 60000);
    w->RefreshCaptcha(true);
    QElapsedTimer clock;
    clock.start();
    // Destroying the window while the fetch is held for 60000 ms must return within 10 s.
    w.reset();
    QVERIFY2(clock.elapsed() < 10000, "the window waited for the captcha's time-out");
  }

 private:
  // Opens the developer tab, waits until the window is exposed, then waits for the captcha its
  // first opening fetches.
  static void tabsToDeveloper(RegisterWindow& w) {
    w.tabs.SetCurrentPage(1);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    WaitForCaptchas(w);  // its first opening fetches a captcha
  }
};

int main(int argc, char** argv) {
  // The offscreen platform is chosen before QApplication is built, and the blocking waiter is
  // installed before the tests run.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ui::InstallGuiBlockingWaiter();
  RegisterWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "register_window_test.moc"
