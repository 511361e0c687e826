// Numbers and SMS end to end: the real HallWindow on the offscreen platform
// against the platform simulator on loopback. A test user logs in, fills the
// project chooser, takes numbers, watches the poller and the attribution
// worker fill the rows, releases, blacklists and reuses numbers and copies
// cells to the clipboard.
#include "hall/numbers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <random>

#include "core/config.h"
#include "core/text.h"
#include "core/timing.h"
#include "entry/login_logic.h"
#include "hall/attribution_worker.h"
#include "hall/copy_commands.h"
#include "hall/hall_pages.h"
#include "hall/number_commands.h"
#include "hall/project_chooser.h"
#include "hall/sms_poller.h"
#include "net/web_request.h"
#include "protocol/request.h"
#include "simulator.h"
#include "support/join.h"
#include "support/hall_fixture.h"
#include "support/held_sms_simulator.h"
#include "support/message_boxes.h"
#include "support/qt_printers.h"
#include "support/request_log.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

using namespace lanxi;


namespace {

constexpr const char* kJd = "[1001]京东 - [价格]：0.40";
constexpr const char* kDouyin = "[1003]抖音 - [价格]：0.60";
constexpr const char* kTaobao = "[1000]淘宝 - [价格]：0.50";

using Boxes = testing::MessageBoxRecorder;

using testing::Join;

using Hall = testing::HallFixture;

// The number-operation group ("获取号码", "指定取号", "号码加黑", "释放号码") as one word.
std::string GroupState(const NumbersPage& p) {
  const int on = p.take.Enabled() + p.takeNamed.Enabled() + p.blacklistAll.Enabled() + p.releaseAll.Enabled();
  return on == 4 ? "on" : on == 0 ? "off" : "mixed";
}
std::string OnOff(bool enabled) { return enabled ? "on" : "off"; }

std::string LastDigits(const std::string& phone) { return phone.size() >= 6 ? phone.substr(phone.size() - 6) : phone; }

}  // namespace

class NumbersTest : public QObject {
  Q_OBJECT

  std::unique_ptr<sim::Simulator> sim_;
  Boxes boxes_;

  std::vector<sim::LoggedRequest> Requests(const std::string& endpoint) const {
    return lanxi::testing::RequestsTo(*sim_, endpoint);
  }
  std::vector<sim::LoggedRequest> RequestsFor(const std::string& endpoint, const std::string& phone) const {
    std::vector<sim::LoggedRequest> out;
    for (auto& r : Requests(endpoint))
      if (r.query.count("phone") && r.query.at("phone") == phone) out.push_back(r);
    return out;
  }
  void LogIn() {
    const std::string why = testing::LogInDemoUser(*sim_);
    QVERIFY2(why.empty(), why.c_str());
  }

 private slots:
  void initTestCase() {
    ui::InstallGuiBlockingWaiter();
    sim_ = lanxi::testing::StartSimulatorHoldingSms();
    QVERIFY(sim_);
    Config c = AppConfig();
    c.segmentHost = sim_->SegmentHost();
    c.extraCaFile = sim_->CaFile();
    SetAppConfig(c);
    WebRequest::SetExtraCaFile(sim_->CaFile());
    testing::UseFastNumberTimings(Timings());
  }
  void init() {
    sim_->Reset();
    sim_->SetSmsDelayMs(lanxi::testing::kSmsHeldMs);
    LogIn();
    boxes_.Restart();
  }
  void cleanup() { ui::SetMessageBoxHandler(nullptr); }

  // The chooser: favourites at the first activation (reverse order, sending
  // projects left out), the search, both placeholders, and "刷新".
  void chooser() {
    Hall h;
    QVERIFY(h.Open());
    QCOMPARE(Join(h.page.chooser.Items(), "\n"), Join({kDouyin, kTaobao}, "\n"));
    QCOMPARE(h.page.chooser.CurrentIndex(), 0);

    struct Case {
      const char* search;
      std::vector<std::string> items;
      const char* message;
    };
    const std::vector<Case> cases = {
        {"京 东", {kJd}, ""},  // blanks are removed before the search
        {"1003", {kDouyin}, ""},
        {"发送", {chooser_text::kNothingFound}, ""},  // only sending projects match
        {"没有这个项目", {chooser_text::kNothingFound}, ""},
        {"   ", {chooser_text::kNothingFound}, chooser_text::kEnterSearch},  // chooser untouched
    };
    h.Choose(kDouyin);
    for (const auto& c : cases) {
      h.page.searchText.SetText(c.search);
      QTest::mouseClick(h.page.search.Get(), Qt::LeftButton);
      QCOMPARE(Join(h.page.chooser.Items(), "\n"), Join(c.items, "\n"));
      QCOMPARE(Join(boxes_.Take()), *c.message ? std::string(c.message) + "/32" : std::string());
      QVERIFY2(h.w.isEnabled(), c.search);
    }

    // The hall takes no input while a search or a reload runs.
    sim_->SetServiceDelayMs("project", 150);
    bool enabledMeanwhile = true;
    QTimer::singleShot(60, [&] { enabledMeanwhile = h.w.isEnabled(); });
    h.page.searchText.SetText("京东");
    QTest::mouseClick(h.page.search.Get(), Qt::LeftButton);
    QVERIFY2(!enabledMeanwhile, "the hall stayed enabled during the search");
    QVERIFY(h.w.isEnabled());
    enabledMeanwhile = true;
    QTimer::singleShot(60, [&] { enabledMeanwhile = h.w.isEnabled(); });
    QVERIFY(h.ClickAndWait(h.page.refreshChooser));
    QVERIFY2(!enabledMeanwhile, "the hall stayed enabled during the reload");
    QCOMPARE(Join(h.page.chooser.Items(), "\n"), Join({kDouyin, kTaobao}, "\n"));
    sim_->SetServiceDelayMs("project", 0);

    // A burst of clicks (input held back during a wait arrives at once) runs
    // one reload: the hall is off before the handler returns.
    h.Choose(kJd);
    const int before = h.w.Threads().Running();
    QTest::mouseClick(h.page.refreshChooser.Get(), Qt::LeftButton);
    QTest::mouseClick(h.page.refreshChooser.Get(), Qt::LeftButton);
    QTest::mouseClick(h.page.search.Get(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return h.w.Threads().Running() == before && h.w.isEnabled(); }, 10000));
    QCOMPARE(Join(h.page.chooser.Items(), "\n"), Join({kDouyin, kTaobao}, "\n"));

    // No favourites (and favourites unreachable) give the first placeholder.
    sim_->SetServiceDown("project", true);
    QVERIFY(h.ClickAndWait(h.page.refreshChooser));
    QCOMPARE(Join(h.page.chooser.Items()), std::string(chooser_text::kNoFavourites));
    QVERIFY(h.w.isEnabled());
    QVERIFY2(StartsWith(h.page.failure.Text(), "网络连接失败："), h.page.failure.Text().c_str());
    sim_->SetServiceDown("project", false);
    // An empty answer is a user without favourites, which is no failure.
    sim_->SetRawReply("xiangmu_ysc", std::string());
    QVERIFY(h.ClickAndWait(h.page.refreshChooser));
    sim_->SetRawReply("xiangmu_ysc", std::nullopt);
    QCOMPARE(Join(h.page.chooser.Items()), std::string(chooser_text::kNoFavourites));
    QCOMPARE(h.page.failure.Text(), std::string());
  }

  // Chooser items of favourites and search replies: blanks removed, the
  // favourites last first, short records and sending projects left out.
  void chooserReplies() {
    struct Case {
      const char* reply;
      bool favourites;  // else a search reply
      std::vector<std::string> items;
    };
    const std::vector<Case> cases = {
        {"1001#c-京 东#c-0.40#c+1003#c-抖音#c- 0.60", true, {kDouyin, kJd}},
        {"1001#c-京东#c+1003#c-抖音#c-0.60", true, {kDouyin}},  // two fields: left out
        {"1005#c-短信发送#c-0.10#c+1003#c-抖音#c-0.60", true, {kDouyin}},
        {"", true, {}},
        {"1001#c-京东#c-0.40#c-x#c-1#c+1003#c-抖音#c-0.60#c-x#c-0", false, {kJd, kDouyin}},
        {"1001#c-京东#c-0.40#c-x#c-0#c+1003#c-抖音#c-0.60#c-x", false, {kJd}},  // four fields: left out
        {"1005#c-发送短信#c-0.10#c-x#c-0", false, {}},
    };
    for (const auto& c : cases) {
      const auto items = c.favourites ? FavouriteItems(c.reply) : SearchItems(c.reply);
      QVERIFY2(Join(items, "\n") == Join(c.items, "\n"), (std::string(c.reply) + " -> " + Join(items, "\n")).c_str());
    }
  }

  // "获取号码" through the real buttons: filters, count rules, refusals,
  // release phase and the group's enabled state.
  void batchTake() {
    struct Case {
      const char* name;
      const char* count;
      int carrier, region, card;
      const char* chooser;  // item; empty: search "京东"
      enum { Normal, Empty, OneNumber, Down } pool;
      int rows;      // rows at the end
      int takes;     // GetPhone requests
      int releases;  // LetOut requests
      std::string message;  // "text/style group-state-meanwhile" of each box
      const char* query;  // expected "operator|region|card|loop" of every take
      const char* reason = nullptr;  // when set: the status bar's failure cell afterwards
    };
    const std::string badCount = number_text::kBadCount + std::string("/32 on");
    const std::vector<Case> cases = {
        {"联通 默认 虚拟卡", "3", 2, 0, 2, "", Case::Normal, 3, 3, 1, "", "2||2|"},
        {"移动 广东 默认", "1", 1, 26, 0, "", Case::Normal, 1, 1, 1, "", "1|广东||"},
        {"first refusal shows the text and stops", "3", 0, 0, 0, "", Case::Empty, 0, 1, 1, "暂无可用号码，请稍后再试/32 off",
         "|||"},
        {"refusal after a success is silent", "3", 0, 0, 0, "", Case::OneNumber, 1, 3, 1, "", "|||"},
        {"server down", "2", 0, 0, 0, "", Case::Down, 0, 0, 1, "", ""},
        {"count above 10", "11", 0, 0, 0, "", Case::Normal, 1, 0, 0,
         number_text::kTooMany + std::string("/32 on"), ""},  // checked before the group is disabled
        {"count far above 10", "99999999999999999999", 0, 0, 0, "", Case::Normal, 1, 0, 0,
         number_text::kTooMany + std::string("/32 on"), ""},
        // A count that is not a whole number is refused before anything is
        // released: the held number (and its code) stays.
        {"count of letters", "abc", 0, 0, 0, "", Case::Normal, 1, 0, 0, badCount, ""},
        {"count in Chinese", "五个", 0, 0, 0, "", Case::Normal, 1, 0, 0, badCount, ""},
        {"count empty", "", 0, 0, 0, "", Case::Normal, 1, 0, 0, badCount, ""},
        {"count with blanks", " 3 ", 0, 0, 0, "", Case::Normal, 1, 0, 0, badCount, ""},
        {"count with a sign", "+3", 0, 0, 0, "", Case::Normal, 1, 0, 0, badCount, ""},
        {"negative count", "-1", 0, 0, 0, "", Case::Normal, 1, 0, 0, badCount, ""},
        {"count with a fraction", "2.0", 0, 0, 0, "", Case::Normal, 1, 0, 0, badCount, ""},
        {"count in wide digits", "３", 0, 0, 0, "", Case::Normal, 1, 0, 0, badCount, ""},
        // 0 runs the release phase and takes nothing; leading zeros are still a whole number.
        {"count 0", "0", 0, 0, 0, "", Case::Normal, 0, 0, 1, "", ""},
        {"count with leading zeros", "002", 0, 0, 0, "", Case::Normal, 2, 2, 1, "", "|||"},
        // No project in the chooser: nothing is released and the status bar says why.
        {"placeholder in the chooser", "3", 0, 0, 0, chooser_text::kNothingFound, Case::Normal, 1, 0, 0, "", "",
         number_text::kNoProject},
        {"project id below 1000", "3", 0, 0, 0, "[999]测试 - [价格]：0.10", Case::Normal, 1, 0, 0, "", "",
         number_text::kNoProject},
        {"project id 1000 counts", "1", 0, 0, 0, kTaobao, Case::Normal, 1, 1, 1, "", "|||"},
    };
    for (const auto& c : cases) {
      init();
      Hall h;
      QVERIFY(h.Open());
      boxes_.probe = [&h] { return GroupState(h.page); };
      if (*c.chooser) {
        h.Choose(c.chooser);
      } else {
        h.page.searchText.SetText("京东");
        QTest::mouseClick(h.page.search.Get(), Qt::LeftButton);
      }
      // A number already held: the take releases it under its own project.
      h.page.numbers.Append("13800001111", NowTakeTime(), "1003");
      h.page.namedNumber.SetText("13900000000");
      h.page.carrier.SetCurrentIndex(c.carrier);
      h.page.region.SetCurrentIndex(c.region);
      h.page.card.SetCurrentIndex(c.card);
      h.page.count.SetText(c.count);
      if (c.pool == Case::Empty) sim_->ClearNumberPool();
      if (c.pool == Case::OneNumber) {
        sim_->ClearNumberPool();
        sim_->AddNumber("13312345678", 3, "广东", 1);
      }
      if (c.pool == Case::Down) sim_->SetServiceDown("phone", true);
      sim_->ClearRequestLog();

      QVERIFY2(h.ClickAndWait(h.page.take), c.name);
      const auto takes = Requests("GetPhone");
      const auto releases = Requests("LetOut");
      QVERIFY2(h.page.numbers.Count() == c.rows, (std::string(c.name) + ": rows " + Join(h.Phones())).c_str());
      QVERIFY2(takes.size() == static_cast<size_t>(c.takes), c.name);
      QVERIFY2(releases.size() == static_cast<size_t>(c.releases), c.name);
      QCOMPARE(Join(boxes_.Take()), c.message);
      if (c.reason) QCOMPARE(h.page.failure.Text(), std::string(c.reason));
      if (c.rows == 1 && c.releases == 0) QCOMPARE(h.Phones(), std::vector<std::string>{"13800001111"});
      for (const auto& r : releases) {
        QCOMPARE(r.query.at("phone"), std::string("13800001111"));
        QCOMPARE(r.query.at("id"), std::string("1003"));
      }
      for (const auto& r : takes) {
        const std::string seen =
            r.query.at("operator") + "|" + r.query.at("region") + "|" + r.query.at("card") + "|" + r.query.at("loop");
        QVERIFY2(seen == c.query, (std::string(c.name) + ": " + seen).c_str());
        QVERIFY2(Contains(r.path, "&operator=") && Contains(r.path, "&loop=") && !Contains(r.path, "&loop=2"), c.name);
      }
      if (c.takes > 0 && c.pool == Case::Normal && std::string(c.query) == "2||2|") {
        // The wire form of the filter case, keys in order and values empty where "默认".
        QVERIFY2(Contains(takes[0].path, "&id=1001&operator=2&region=&card=2&loop="), takes[0].path.c_str());
      }
      if (c.releases > 0) {
        QCOMPARE(h.page.namedNumber.Text(), std::string());
        QCOMPARE(h.page.progress.Text(), std::string());
      }
      // Rows taken now: numbered from 1, the chooser's project id, a take time.
      const std::string wantId = *c.chooser ? TextBetween(c.chooser, "[", "]") : "1001";
      for (int i = 0; c.releases > 0 && i < h.page.numbers.Count(); ++i) {
        QCOMPARE(h.Cell(i, numcol::kRowNumber), std::to_string(i + 1));
        QCOMPARE(h.Cell(i, numcol::kProjectId), wantId);
        QVERIFY(ReadTakeTime(h.Cell(i, numcol::kTakenAt)).has_value());
      }
      QVERIFY2(h.page.take.Enabled() && h.page.takeNamed.Enabled() && h.page.releaseAll.Enabled() &&
                   h.page.blacklistAll.Enabled(),
               c.name);
      sim_->SetServiceDown("phone", false);
    }

    // Clicks that arrive in a burst (input held back during a wait is
    // delivered at once) start one take: the group is off before the handler
    // returns, so neither a second take nor a release all slips in.
    init();
    Hall h;
    QVERIFY(h.Open());
    h.Choose(kJd);
    h.page.count.SetText("3");
    h.page.numbers.Append("13800001111", NowTakeTime(), "1003");
    // The release is slow enough that the phase is seen however loaded the machine is.
    sim_->SetServiceDelayMs("release", 1500);
    sim_->ClearRequestLog();
    std::string seen;  // the release phase's wording and the group meanwhile
    const int before = h.w.Threads().Running();
    QTest::mouseClick(h.page.take.Get(), Qt::LeftButton);
    QTest::mouseClick(h.page.take.Get(), Qt::LeftButton);
    QTest::mouseClick(h.page.releaseAll.Get(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return h.page.progress.Text() == number_text::kReleasingBatch; }, 20000));
    seen = h.page.progress.Text() + " " + GroupState(h.page);
    QVERIFY(QTest::qWaitFor([&] { return h.w.Threads().Running() == before; }, 20000));
    sim_->SetServiceDelayMs("release", 0);
    QCOMPARE(seen, number_text::kReleasingBatch + std::string(" off"));
    QCOMPARE(Requests("LetOut").size(), size_t(1));
    QVERIFY2(h.page.numbers.Count() == 3, Join(h.Phones()).c_str());
    QCOMPARE(Requests("GetPhone").size(), size_t(3));
    QCOMPARE(GroupState(h.page), std::string("on"));
  }

  // The count is read again after the release phase; a count that is no
  // longer a whole number of at most 10 takes what the click asked for.
  void countChangedDuringTheReleasePhase() {
    struct Case {
      const char* changedTo;
      int taken;
    };
    const std::vector<Case> cases = {{"1", 1}, {"0", 0}, {"abc", 2}, {"99", 2}, {"", 2}};
    for (const auto& c : cases) {
      init();
      Hall h;
      QVERIFY(h.Open());
      h.Choose(kJd);
      h.page.numbers.Append("13800001111", NowTakeTime(), "1003");
      h.page.count.SetText("2");
      sim_->SetServiceDelayMs("release", 400);
      QTimer::singleShot(100, &h.w, [&] { h.page.count.SetText(c.changedTo); });
      QVERIFY(h.ClickAndWait(h.page.take));
      sim_->SetServiceDelayMs("release", 0);
      QVERIFY2(h.page.numbers.Count() == c.taken, c.changedTo);
      QVERIFY2(Requests("GetPhone").size() == size_t(c.taken), c.changedTo);
      QVERIFY2(boxes_.Take().empty(), c.changedTo);
    }
  }

  // "指定取号": the named request form, its refusal and its preconditions.
  // The hall goes at once while the poller waits for a message service that
  // does not answer: ending the hall stops its workers, and a stopped worker's
  // request is aborted instead of running to its time-out.
  void hallEndsAtOnceDuringASlowPoll() {
    const int requestMs = Timings().hallRequestMs;
    Timings().hallRequestMs = 60000;
    auto h = std::make_unique<Hall>();
    QVERIFY(h->Open());
    h->Choose(kJd);
    sim_->SetServiceDelayMs("message", 60000);
    sim_->ClearRequestLog();
    h->page.numbers.Append("13800001111", NowTakeTime(), "1001");
    const bool polling = QTest::qWaitFor([&] { return sim_->MostInFlight("message") >= 1; }, 20000);
    QElapsedTimer gone;
    gone.start();
    h.reset();
    const qint64 ms = gone.elapsed();
    sim_->SetServiceDelayMs("message", 0);
    Timings().hallRequestMs = requestMs;
    QVERIFY(polling);
    // Far below the 60 s the waiting request would take; the bound leaves
    // room for a loaded machine.
    QVERIFY2(ms < 3000, (std::to_string(ms) + " ms").c_str());
  }

  void namedTake() {
    struct Case {
      const char* name;
      const char* number;
      int rows;
      int takes;
      const char* message;
      const char* reason = "";          // the status bar's failure line afterwards
      const char* chooser = nullptr;    // the chooser's item; the 京东 project when null
    };
    const std::vector<Case> cases = {
        {"free number", "13312345678", 1, 1, ""},
        {"unknown number", "13300000000", 0, 1, "该号码不存在或已下线/32 off"},
        // A take that cannot run releases nothing and says why.
        {"no number given", "", 1, 0, "", number_text::kNoNamedNumber},
        {"placeholder in the chooser", "13312345678", 1, 0, "", number_text::kNoProject, chooser_text::kNothingFound},
    };
    for (const auto& c : cases) {
      init();  // also ends the release delay of the case before
      sim_->SetServiceDelayMs("release", 60);
      sim_->AddNumber("13312345678", 1, "广东", 1);
      std::string seen;  // the release phase's wording and the group meanwhile
      Hall h;
      QVERIFY(h.Open());
      h.Choose(c.chooser ? c.chooser : kJd);
      boxes_.probe = [&h] { return GroupState(h.page); };
      h.page.numbers.Append("13800001111", NowTakeTime(), "1003");
      h.page.namedNumber.SetText(c.number);
      sim_->ClearRequestLog();
      QTimer::singleShot(30, &h.w, [&] { seen = h.page.progress.Text() + " " + GroupState(h.page); });
      QTest::mouseClick(h.page.takeNamed.Get(), Qt::LeftButton);
      QCOMPARE(seen, c.takes ? number_text::kReleasingNamed + std::string(" off") : std::string());
      const auto takes = Requests("GetPhone");
      QVERIFY2(takes.size() == static_cast<size_t>(c.takes), c.name);
      QVERIFY2(h.page.numbers.Count() == c.rows, c.name);
      QCOMPARE(Join(boxes_.Take()), std::string(c.message));
      QCOMPARE(h.page.failure.Text(), std::string(c.reason));
      if (!c.takes) QVERIFY2(Requests("LetOut").empty(), c.name);
      if (c.takes) {
        QVERIFY2(Contains(takes[0].path, std::string("&id=1001&phone=") + c.number + "&loop=2"), takes[0].path.c_str());
        QCOMPARE(h.page.namedNumber.Text(), std::string(c.number));  // the named take keeps the box
      }
      if (c.rows && c.takes) QCOMPARE(h.Cell(0, numcol::kPhone), std::string(c.number));
      QVERIFY(h.page.take.Enabled() && h.page.takeNamed.Enabled());
    }
  }

  // SmsPoller: arrival with code extraction, waiting statuses, final server
  // statuses, the time-out, the placeholder chooser and the project id sent.
  void poller() {
    Hall h;
    QVERIFY(h.Open());
    h.Choose(kJd);
    h.page.count.SetText("6");
    QVERIFY(h.ClickAndWait(h.page.take));
    QCOMPARE(h.page.numbers.Count(), 6);

    struct Case {
      const char* sms;  // nullptr: no SMS
      const char* finalStatus;
      const char *status, *text, *code;
    };
    const std::vector<Case> cases = {
        {"【京东】您的验证码是654321，5分钟内有效。", nullptr, sms_text::kArrived,
         "【京东】您的验证码是654321，5分钟内有效。", "654321"},
        {"【京东】12月5日您正在注册，验证码：8899", nullptr, sms_text::kArrived,
         "【京东】12月5日您正在注册，验证码：8899", "8899"},  // the code, not the date before it
        {"【京东】欢迎使用", nullptr, sms_text::kArrived, "【京东】欢迎使用", ""},
        {"【京东】码|778899", nullptr, sms_text::kArrived, "【京东】码|778899", "778899"},  // a "|" in the SMS
        {nullptr, "已停止获取原因：号码异常", "已停止获取原因：号码异常", "", ""},
        {nullptr, nullptr, "还没有收到短信，请稍后再试", "", ""},
    };
    std::vector<std::string> phones = h.Phones();
    for (size_t i = 0; i < cases.size(); ++i) {
      if (cases[i].sms) {
        sim_->SetSmsText(phones[i], cases[i].sms);
        sim_->DeliverSmsNow(phones[i]);
      }
      if (cases[i].finalStatus) sim_->SetFinalStatus(phones[i], cases[i].finalStatus);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
      const int row = static_cast<int>(i);
      QTRY_COMPARE_WITH_TIMEOUT(h.Cell(row, numcol::kStatus), std::string(cases[i].status), 5000);
      QCOMPARE(h.Cell(row, numcol::kSms), std::string(cases[i].text));
      QCOMPARE(h.Cell(row, numcol::kCode), std::string(cases[i].code));
    }
    // Final rows are polled no more; the waiting one goes on.
    sim_->ClearRequestLog();
    QTRY_VERIFY_WITH_TIMEOUT(RequestsFor("GetMessage", phones[5]).size() >= 2, 5000);
    for (size_t i = 0; i < 5; ++i) QVERIFY2(RequestsFor("GetMessage", phones[i]).empty(), phones[i].c_str());

    // A row taken more than 120 s ago times out without a request; an arrived
    // SMS stays however old its row is.
    const std::string old = QDateTime::currentDateTime().addSecs(-121).toString("yyyy-MM-dd hh:mm:ss").toStdString();
    const RowIdentity late = h.page.numbers.Append("13700000001", old, "1001");
    const RowIdentity done = h.page.numbers.Append("13700000002", old, "1001");
    h.page.numbers.Write(done, {{numcol::kStatus, sms_text::kArrived}, {numcol::kCode, "1234"}});
    QTRY_COMPARE_WITH_TIMEOUT(h.Cell(6, numcol::kStatus), std::string(sms_text::kTimedOut), 5000);
    QTest::qWait(300);
    QCOMPARE(h.Cell(7, numcol::kStatus), std::string(sms_text::kArrived));
    QCOMPARE(h.Cell(7, numcol::kCode), std::string("1234"));
    QVERIFY(RequestsFor("GetMessage", "13700000001").empty());

    // The placeholder stops polling and timing out; a project resumes both,
    // and every poll carries the chooser's id, not the row's.
    h.Choose(chooser_text::kNothingFound);
    QTest::qWait(200);  // a pass in flight ends
    sim_->ClearRequestLog();
    const RowIdentity late2 = h.page.numbers.Append("13700000003", old, "1001");
    QTest::qWait(400);
    QVERIFY2(Requests("GetMessage").empty(), "no poll with the placeholder chosen");
    QCOMPARE(h.Cell(8, numcol::kStatus), std::string());
    h.Choose(kDouyin);
    QTRY_COMPARE_WITH_TIMEOUT(h.Cell(8, numcol::kStatus), std::string(sms_text::kTimedOut), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!RequestsFor("GetMessage", phones[5]).empty(), 5000);
    for (const auto& r : Requests("GetMessage")) QCOMPARE(r.query.at("id"), std::string("1003"));
    (void)late;
    (void)late2;
  }

  // GetMessage replies of every shape, the malformed ones included.
  void pollReplies() {
    struct Case {
      const char* reply;
      bool arrived;
      const char *status, *sms, *code;
    };
    const std::vector<Case> cases = {
        {"", false, "", "", ""},                              // failed request: polled again next pass
        {"1|13800000000", false, "1|13800000000", "", ""},    // too short: the reply itself, polling ends
        {"1|13800000000|", false, "1|13800000000|", "", ""},  // a final "|" adds no field
        {"0|0|", false, "0|0|", "", ""},
        {"1|13800000000|验证码 2024 年 887766", true, sms_text::kArrived, "验证码 2024 年 887766", "887766"},
        {"1|13800000000|前|887766", true, sms_text::kArrived, "前|887766", "887766"},  // a "|" inside the SMS
        {"1|13800000000|码|", true, sms_text::kArrived, "码|", ""},
        {"1||abc", true, sms_text::kArrived, "abc", ""},
        {"0|13800000000|还没有收到短信", false, "还没有收到短信", "", ""},
        {"2|13800000000|已停止获取原因：超时|x", false, "已停止获取原因：超时", "", ""},
    };
    for (const auto& c : cases) {
      const PollOutcome out = ReadPollReply(c.reply);
      QVERIFY2(out.arrived == c.arrived && out.status == c.status && out.sms == c.sms && out.code == c.code,
               (std::string(c.reply) + " -> " + out.status + " / " + out.sms + " / " + out.code).c_str());
    }
  }

  // Release and blacklist, one and all; reuse.
  void releaseAndReuse() {
    Hall h;
    QVERIFY(h.Open());
    h.Choose(kJd);
    h.page.count.SetText("2");
    QVERIFY(h.ClickAndWait(h.page.take));
    h.Choose(kDouyin);
    h.page.count.SetText("2");
    // Keep the first two rows: a second take would release them, so take the
    // others by a reuse-free route: append rows held under 1003.
    std::vector<std::string> phones = h.Phones();
    for (int i = 0; i < 2; ++i) {
      const std::string reply = protocol::Request(
          protocol::LoggedInUrl(protocol::Api::GetPhone, {"1003", "", "", "", ""}, protocol::form::kTakeBatch), 3000);
      const std::string phone = TextRightOfLast(reply, "|");
      QVERIFY2(StartsWith(reply, "1|"), reply.c_str());
      h.page.numbers.Append(phone, NowTakeTime(), "1003");
      phones.push_back(phone);
    }
    QCOMPARE(h.page.numbers.Count(), 4);

    // Reuse under another project: the chooser's id goes out, the row waits again.
    sim_->SetSmsText(phones[0], "【京东】验证码 135790");
    sim_->DeliverSmsNow(phones[0]);
    QTRY_COMPARE_WITH_TIMEOUT(h.Cell(0, numcol::kCode), std::string("135790"), 5000);
    const std::string takenBefore = h.Cell(0, numcol::kTakenAt);
    QTest::qWait(1100);  // the new take time differs at one-second resolution
    sim_->ClearRequestLog();
    h.page.numbers.Control().SetSelectedRow(0);
    auto menu = h.w.PopupFor(h.page.numbers.Control());
    QVERIFY(menu);
    QVERIFY(menu->Run("再次使用号码"));
    QCOMPARE(h.Cell(0, numcol::kStatus), std::string(number_text::kWaitingAgain));
    QVERIFY(h.Cell(0, numcol::kTakenAt) != takenBefore);
    QCOMPARE(h.Cell(0, numcol::kCode), std::string("135790"));  // kept until the poller overwrites it
    QCOMPARE(h.Cell(0, numcol::kProjectId), std::string("1001"));
    const auto reuse = Requests("GetPhone");
    QCOMPARE(reuse.size(), size_t(1));
    QVERIFY2(Contains(reuse[0].path, "&id=1003&phone=" + phones[0]) && !Contains(reuse[0].path, "loop"),
             reuse[0].path.c_str());
    QVERIFY(boxes_.Take().empty());
    QTRY_COMPARE_WITH_TIMEOUT(h.Cell(0, numcol::kStatus), std::string("还没有收到短信，请稍后再试"), 5000);

    // A refused reuse shows the text without its "0|" and leaves the row.
    h.page.numbers.Append("13300000000", NowTakeTime(), "1001");
    h.page.numbers.Control().SetSelectedRow(4);
    boxes_.probe = [&h] { return OnOff(h.w.isEnabled()); };  // the whole hall waits for the reply
    h.w.hooks.reuseNumber();
    boxes_.probe = nullptr;
    QCOMPARE(Join(boxes_.Take()), std::string("该号码不存在或已下线/32 off"));
    QCOMPARE(h.Cell(4, numcol::kPhone), std::string("13300000000"));
    QVERIFY(h.w.isEnabled());

    // Release one: No leaves everything; Yes sends the row's own id and number.
    sim_->ClearRequestLog();
    boxes_.answer = ui::No;
    h.page.numbers.Control().SetSelectedRow(4);
    h.w.hooks.releaseNumber();
    QCOMPARE(Join(boxes_.Take()), number_text::kAskRelease + std::string("/4"));
    QCOMPARE(h.page.numbers.Count(), 5);
    QVERIFY(Requests("LetOut").empty());
    boxes_.answer = ui::Yes;
    h.w.hooks.releaseNumber();
    QCOMPARE(h.page.numbers.Count(), 4);
    QCOMPARE(Requests("LetOut").size(), size_t(1));
    // Blacklist one: row 1 goes; the others keep their row numbers.
    h.page.numbers.Control().SetSelectedRow(1);
    h.w.hooks.blacklistNumber();
    QCOMPARE(Join(boxes_.Take()), Join({number_text::kAskRelease + std::string("/4"),
                                        number_text::kAskBlacklist + std::string("/4")}));
    const auto bl = Requests("Defriend");
    QCOMPARE(bl.size(), size_t(1));
    QCOMPARE(bl[0].query.at("phone"), phones[1]);
    QCOMPARE(bl[0].query.at("id"), std::string("1001"));
    QCOMPARE(Join(h.Phones()), Join({phones[0], phones[2], phones[3]}));
    QCOMPARE(h.Cell(1, numcol::kRowNumber), std::string("3"));

    // Release all: each row's own project id (the reused row keeps 1001), the
    // progress text meanwhile, then an empty list.
    sim_->ClearRequestLog();
    sim_->SetServiceDelayMs("release", 60);
    std::string seen;
    QTimer::singleShot(30, [&] { seen = h.page.progress.Text() + " " + GroupState(h.page); });
    QTest::mouseClick(h.page.releaseAll.Get(), Qt::LeftButton);
    QCOMPARE(seen, number_text::kReleasingNamed + std::string(" off"));
    std::vector<std::string> sent;
    for (const auto& r : Requests("LetOut")) sent.push_back(r.query.at("id") + ":" + r.query.at("phone"));
    QCOMPARE(Join(sent), Join({"1001:" + phones[0], "1003:" + phones[2], "1003:" + phones[3]}));
    QCOMPARE(h.page.numbers.Count(), 0);
    QCOMPARE(h.page.progress.Text(), std::string());
    QVERIFY(h.page.take.Enabled() && h.page.releaseAll.Enabled());
    QVERIFY(sim_->HeldNumbers(CurrentLogin().Get().account).empty());

    // Blacklist all: the other wording, Defriend for every row; an empty list sends nothing.
    h.page.numbers.Append(phones[0], NowTakeTime(), "1001");
    sim_->ClearRequestLog();
    QTimer::singleShot(30, [&] { seen = h.page.progress.Text() + " " + GroupState(h.page); });
    QTest::mouseClick(h.page.blacklistAll.Get(), Qt::LeftButton);
    QCOMPARE(seen, number_text::kReleasingBatch + std::string(" off"));
    QCOMPARE(Requests("Defriend").size(), size_t(1));
    QCOMPARE(h.page.numbers.Count(), 0);
    sim_->ClearRequestLog();
    QTest::mouseClick(h.page.releaseAll.Get(), Qt::LeftButton);
    QVERIFY(Requests("LetOut").empty());
    sim_->SetServiceDelayMs("release", 0);
  }

  // "释放号码" and "号码加黑" act on every row: they ask first, naming the
  // count; Yes sends one request per row and empties the list, No sends
  // nothing and keeps every row. An empty list asks nothing.
  void bulkQuestions() {
    struct Case {
      bool blacklist;
      int rows;
      int answer;
      std::string question;  // "" for none
    };
    const std::vector<Case> cases = {
        {false, 2, ui::Yes, "确定释放全部2个号码？/4"},
        {false, 2, ui::No, "确定释放全部2个号码？/4"},
        {true, 3, ui::Yes, "确定将全部3个号码加黑？加黑后无法再取到这些号码。/4"},
        {true, 3, ui::No, "确定将全部3个号码加黑？加黑后无法再取到这些号码。/4"},
        {false, 0, ui::Yes, ""},
        {true, 0, ui::Yes, ""},
    };
    for (const auto& c : cases) {
      init();
      boxes_.Restart(c.answer);
      Hall h;
      QVERIFY(h.Open());
      h.Choose(kJd);
      if (c.rows > 0) {
        h.page.count.SetText(std::to_string(c.rows));
        QVERIFY(h.ClickAndWait(h.page.take));
      }
      const std::vector<std::string> before = h.Phones();
      QCOMPARE(before.size(), size_t(c.rows));
      sim_->ClearRequestLog();
      const std::string name = std::string(c.blacklist ? "blacklist" : "release") + " " + std::to_string(c.rows) +
                               (c.answer == ui::Yes ? " Yes" : " No");
      QTest::mouseClick((c.blacklist ? h.page.blacklistAll : h.page.releaseAll).Get(), Qt::LeftButton);
      QVERIFY2(Join(boxes_.Take()) == c.question, name.c_str());
      const size_t sent = Requests(c.blacklist ? "Defriend" : "LetOut").size();
      const bool yes = c.answer == ui::Yes;
      QVERIFY2(sent == (yes ? size_t(c.rows) : 0), name.c_str());
      QVERIFY2(Requests(c.blacklist ? "LetOut" : "Defriend").empty(), name.c_str());
      QVERIFY2(h.Phones() == (yes ? std::vector<std::string>{} : before), name.c_str());
      QVERIFY2(sim_->HeldNumbers(CurrentLogin().Get().account).size() == (yes ? 0 : size_t(c.rows)), name.c_str());
      QVERIFY2(GroupState(h.page) == "on", name.c_str());
    }
  }

  // The count box takes digits only from the keyboard and from a paste.
  void countBoxTakesDigitsOnly() {
    Hall h;
    QVERIFY(h.Open());
    QWidget* box = h.page.count.Widget();
    struct Case {
      const char* typed;
      const char* text;
    };
    const std::vector<Case> cases = {{"abc", ""}, {"五个", ""}, {"-3", "3"}, {"+ 1 2", "12"}, {"2.5", "25"}, {"07", "07"}};
    for (const auto& c : cases) {
      h.page.count.SetText("");
      box->setFocus();
      for (const QChar ch : QString::fromUtf8(c.typed)) {  // keyClicks takes Latin-1 only
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &press);
      }
      QVERIFY2(h.page.count.Text() == c.text, (std::string(c.typed) + " -> " + h.page.count.Text()).c_str());
    }
    for (const auto& [pasted, text] : {std::pair{"12", "12"}, std::pair{"五个", ""}, std::pair{"1 0", ""}}) {
      h.page.count.SetText("");
      ui::SetClipboardText(pasted);
      QTest::keySequence(box, QKeySequence::Paste);
      QVERIFY2(h.page.count.Text() == text, (std::string("pasted ") + pasted + " -> " + h.page.count.Text()).c_str());
    }
  }

  // AttributionWorker: provinces over HTTPS with the certificate checked,
  // "未知" when the service is down or its certificate is not trusted.
  void attribution() {
    struct Case {
      const char* name;
      bool down;
      bool trustCa;
      bool known;
    };
    const std::vector<Case> cases = {
        {"service up", false, true, true},
        {"service down", true, true, false},
        {"untrusted certificate", false, false, false},
    };
    for (const auto& c : cases) {
      init();
      sim_->SetServiceDown("segment", c.down);
      WebRequest::SetExtraCaFile(c.trustCa ? sim_->CaFile() : "");
      Hall h;
      QVERIFY(h.Open());
      h.Choose(kJd);
      h.page.count.SetText("3");
      QVERIFY(h.ClickAndWait(h.page.take));
      h.page.numbers.Append("", NowTakeTime(), "1001");  // no number: never looked up
      for (int i = 0; i < 3; ++i) {
        const std::string phone = h.Cell(i, numcol::kPhone);
        const std::string want = c.known ? sim_->ProvinceOf(phone) : kUnknownProvince;
        QVERIFY(!want.empty());
        QTRY_COMPARE_WITH_TIMEOUT(h.Cell(i, numcol::kProvince), want, 8000);
      }
      QTest::qWait(100);
      QCOMPARE(h.Cell(3, numcol::kProvince), std::string());
      WebRequest::SetExtraCaFile(sim_->CaFile());
      sim_->SetServiceDown("segment", false);
    }
    RegexMatcher m;
    QCOMPARE(ProvinceOfReply(m, "a province:'广东',b province:'上海',"), std::string("广东"));
    QCOMPARE(ProvinceOfReply(m, "province:'内 蒙 古',catName:'x'"), std::string("内 蒙 古"));
    QCOMPARE(ProvinceOfReply(m, "province:'',"), std::string(kUnknownProvince));
    QCOMPARE(ProvinceOfReply(m, "<html>404</html>"), std::string(kUnknownProvince));
  }

  // Every copy command, through the popups and the double-click, with its
  // condition: "keep" means the clipboard keeps what it held.
  void copyCommands() {
    Hall h;
    QVERIFY(h.Open());
    const RowIdentity a = h.page.numbers.Append("13800000001", NowTakeTime(), "1001");
    h.page.numbers.Append("", NowTakeTime(), "1001");
    h.page.numbers.Append("13800000003", NowTakeTime(), "1001");
    // Cells written here would race with the poller: keep the chooser on the
    // placeholder (no polling) while the rows are prepared.
    h.Choose(chooser_text::kNothingFound);
    QTest::qWait(200);
    h.page.numbers.Write(a, {{numcol::kCode, "4321"}, {numcol::kSms, "【京东】验证码4321"}});
    ui::ReportList details = h.w.smsRecords.records;
    details.AppendRow("1");
    details.SetCellText(0, 3, "13811112222");
    details.SetCellText(0, 6, "明细短信");
    details.AppendRow("");
    ui::ReportList orders = h.w.rechargeRecords.records;
    orders.AppendRow("1");
    orders.SetCellText(0, 1, "LX2026");
    orders.AppendRow("2");

    struct Case {
      const char* name;
      const char* chooser;
      const char* list;  // numbers, details, orders
      int row;
      std::function<void()> command;
      const char* want;  // nullptr: clipboard unchanged
    };
    const NumbersPage& p = h.page;
    const std::vector<Case> cases = {
        {"phone", kJd, "numbers", 0, [&] { CopySelectedPhone(p); }, "13800000001"},
        {"code", kJd, "numbers", 0, [&] { CopySelectedCode(p); }, "4321"},
        {"sms", kJd, "numbers", 0, [&] { CopySelectedSms(p); }, "【京东】验证码4321"},
        {"code not yet arrived empties the text", kJd, "numbers", 2, [&] { CopySelectedCode(p); }, ""},
        {"phone with project 1000", kTaobao, "numbers", 0, [&] { CopySelectedPhone(p); }, nullptr},
        {"code with the placeholder", chooser_text::kNothingFound, "numbers", 0, [&] { CopySelectedCode(p); }, nullptr},
        {"all phones, any chooser", chooser_text::kNothingFound, "numbers", -1, [&] { CopyAllPhones(p); },
         "13800000001\r\n13800000003\r\n"},
        {"detail phone", kJd, "details", 0, [&] { CopyDetailPhone(p); }, "13811112222"},
        {"detail sms", kJd, "details", 0, [&] { CopyDetailSms(p); }, "明细短信"},
        {"detail without row number", kJd, "details", 1, [&] { CopyDetailSms(p); }, nullptr},
        {"order number", kJd, "orders", 0, [&] { CopyOrderNumber(p); }, "LX2026"},
        {"order without number", kJd, "orders", 1, [&] { CopyOrderNumber(p); }, nullptr},
    };
    for (const auto& c : cases) {
      h.Choose(c.chooser);
      const std::string list = c.list;
      ui::ReportList l = list == "numbers" ? p.numbers.Control() : list == "details" ? details : orders;
      l.SetSelectedRow(c.row);
      ui::SetClipboardText("before");
      c.command();
      QVERIFY2(ui::ClipboardText() == (c.want ? c.want : "before"),
               (std::string(c.name) + ": " + ui::ClipboardText()).c_str());
    }
    // Through the popup of the numbers list, and the double-click.
    h.Choose(kJd);
    p.numbers.Control().SetSelectedRow(0);
    QVERIFY(h.w.PopupFor(p.numbers.Control())->Run("复制验证码(B)"));
    QCOMPARE(ui::ClipboardText(), std::string("4321"));
    QTableWidget* t = p.numbers.Control().Get();
    for (auto [row, want] : {std::pair{0, "4321"}, std::pair{2, "13800000003"}}) {
      ui::SetClipboardText("before");
      const QRect cell = t->visualItemRect(t->item(row, numcol::kPhone));
      QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
      QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cell.center());
      QCOMPARE(ui::ClipboardText(), std::string(want));
    }
    // Empty list: "复制全部手机号码(D)" leaves the clipboard alone.
    p.numbers.DeleteAll();
    ui::SetClipboardText("before");
    CopyAllPhones(p);
    QCOMPARE(ui::ClipboardText(), std::string("before"));
  }

  // A user's own action that fails on the network says why: a take, a named
  // take and a search, which show no box for it, put the reason into the
  // status bar's free cell (cleared by the next attempt); a reuse shows it in
  // its box. A reuse whose reply comes after its row was removed brings the
  // number back as a row.
  void networkFailures() {
    Timings().hallRequestMs = 1000;
    Hall h;
    QVERIFY(h.Open());
    const std::string free = h.page.failure.Text();
    QCOMPARE(free, std::string());  // an ordinary user's cell 5 is empty
    auto reason = [&] { return h.page.failure.Text(); };
    const std::string kFailed = "网络连接失败：";

    struct Case {
      const char* name;
      const char* service;
      std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"batch take", "phone",
         [&] {
           h.Choose(kJd);
           h.page.count.SetText("1");
           QVERIFY(h.ClickAndWait(h.page.take));
         }},
        {"named take", "phone",
         [&] {
           h.Choose(kJd);
           h.page.namedNumber.SetText("13312345678");
           QTest::mouseClick(h.page.takeNamed.Get(), Qt::LeftButton);
         }},
        {"search", "project",
         [&] {
           h.page.searchText.SetText("京东");
           QTest::mouseClick(h.page.search.Get(), Qt::LeftButton);
         }},
        {"chooser reload", "project", [&] { QVERIFY(h.ClickAndWait(h.page.refreshChooser)); }},
    };
    for (const auto& c : cases) {
      sim_->SetServiceDown(c.service, true);
      c.act();
      sim_->SetServiceDown(c.service, false);
      QVERIFY2(StartsWith(reason(), kFailed), (std::string(c.name) + " left the cell with: " + reason()).c_str());
      QVERIFY2(boxes_.Take().empty(), c.name);
      QVERIFY2(h.page.take.Enabled() && h.w.isEnabled(), c.name);
      c.act();  // the service is back: the next attempt clears the reason
      QVERIFY2(reason() == free, (std::string(c.name) + " kept: " + reason()).c_str());
      boxes_.Take();
    }

    // A failed reuse shows the reason in its box, never an empty one.
    h.Choose(kJd);
    h.page.numbers.DeleteAll();
    h.page.numbers.Append("13312345678", NowTakeTime(), "1001");
    h.page.numbers.Control().SetSelectedRow(0);
    sim_->SetServiceDown("phone", true);
    ReuseSelected(h.page);
    sim_->SetServiceDown("phone", false);
    const auto shown = boxes_.Take();
    QVERIFY2(shown.size() == 1 && StartsWith(shown[0], kFailed) && Contains(shown[0], "/32"), Join(shown).c_str());

    // The row goes while the reuse waits for its reply: the number comes back as a row.
    sim_->AddNumber("13312345679", 1, "广东", 1);
    const std::string held = TextRightOfLast(
        protocol::Request(protocol::LoggedInUrl(protocol::Api::GetPhone, {"1001", "13312345679"},
                                                protocol::form::kTakeNamed),
                          3000),
        "|");
    QCOMPARE(held, std::string("13312345679"));
    h.page.numbers.DeleteAll();
    h.page.numbers.Append(held, NowTakeTime(), "1001");
    h.page.numbers.Control().SetSelectedRow(0);
    sim_->SetServiceDelayMs("phone", 300);
    QTimer::singleShot(50, &h.w, [&] { h.page.numbers.DeleteAll(); });  // as a batch take would
    ReuseSelected(h.page);
    sim_->SetServiceDelayMs("phone", 0);
    QCOMPARE(Join(boxes_.Take()), std::string());
    QCOMPARE(h.Phones(), std::vector<std::string>{held});
    QCOMPARE(h.Cell(0, numcol::kStatus), std::string(number_text::kWaitingAgain));
    QCOMPARE(h.Cell(0, numcol::kProjectId), std::string("1001"));
    Timings().hallRequestMs = 3000;
  }

  // Rows are deleted, appended and reused while the poller and the
  // attribution worker run with requests in flight: no row ever shows a code,
  // SMS, status or province that belongs to another number.
  void resultsStayWithTheirNumber() {
    Timing saved = Timings();
    Timing& t = Timings();
    t.smsPassMs = 5;
    t.smsRowMs = 1;
    t.smsPollGapMs = 2;
    t.attributionPassMs = 5;
    sim_->SetServiceDelayMs("message", 15);
    sim_->SetServiceDelayMs("segment", 15);

    Hall h;
    QVERIFY(h.Open());
    h.Choose(kJd);
    h.page.count.SetText("10");
    QVERIFY(h.ClickAndWait(h.page.take));
    const std::vector<std::string> pool = h.Phones();
    QCOMPARE(pool.size(), size_t(10));
    // Each number's SMS and final status name the number itself.
    auto smsOf = [](const std::string& phone) { return "验证码" + LastDigits(phone) + "，发给" + phone; };
    auto stopOf = [](const std::string& phone) { return "已停止获取原因：" + phone; };
    std::map<std::string, std::string> province;
    for (size_t i = 0; i < pool.size(); ++i) {
      province[pool[i]] = sim_->ProvinceOf(pool[i]);
      sim_->SetSmsText(pool[i], smsOf(pool[i]));
    }
    auto check = [&](const char* when) {
      for (const auto& r : h.page.numbers.ReadAll()) {
        const std::string& phone = r.Cell(numcol::kPhone);
        const std::string& status = r.Cell(numcol::kStatus);
        const std::string& code = r.Cell(numcol::kCode);
        const std::string& sms = r.Cell(numcol::kSms);
        const std::string& prov = r.Cell(numcol::kProvince);
        const bool ok = (code.empty() || code == LastDigits(phone)) && (sms.empty() || sms == smsOf(phone)) &&
                        (prov.empty() || prov == province[phone]) &&
                        (!Contains(status, "已停止获取原因") || status == stopOf(phone));
        if (!ok) {
          QTest::qFail(("row of " + phone + " " + when + ": code=" + code + " sms=" + sms + " province=" + prov +
                        " status=" + status)
                           .c_str(),
                       __FILE__, __LINE__);
          return false;
        }
      }
      return true;
    };

    std::mt19937 rng(7);
    QTableWidget* table = h.page.numbers.Control().Get();
    QElapsedTimer clock;
    clock.start();
    int deleted = 0, appended = 0, reused = 0;
    while (clock.elapsed() < 4000) {
      const int rows = table->rowCount();
      switch (rng() % 5) {
        case 0:
        case 1:
          if (rows > 3) {
            table->removeRow(static_cast<int>(rng() % rows));  // by position, as any list user might
            ++deleted;
          }
          break;
        case 2: {
          const std::string& phone = pool[rng() % pool.size()];
          h.page.numbers.Append(phone, NowTakeTime(), "1001");
          ++appended;
          break;
        }
        case 3: {
          const std::string& phone = pool[rng() % pool.size()];
          if (rng() % 3) {
            sim_->SetFinalStatus(phone, "");
            sim_->SetSmsText(phone, smsOf(phone));  // a reuse may have used up the text set before
            sim_->DeliverSmsNow(phone);
          } else {
            sim_->SetFinalStatus(phone, stopOf(phone));
          }
          break;
        }
        default:
          if (rows > 0) {
            h.page.numbers.Control().SetSelectedRow(static_cast<int>(rng() % rows));
            ReuseSelected(h.page);
            ++reused;
          }
      }
      if (!check("during the churn")) return;
      QTest::qWait(static_cast<int>(rng() % 8));
    }
    QVERIFY2(deleted > 20 && appended > 20 && reused > 10, "the churn did too little");
    // Every number settles with its own results.
    for (const auto& phone : pool) {
      sim_->SetFinalStatus(phone, "");
      sim_->SetSmsText(phone, smsOf(phone));
      sim_->DeliverSmsNow(phone);
    }
    QVERIFY(QTest::qWaitFor(
        [&] {
          for (const auto& r : h.page.numbers.ReadAll())
            if (r.Cell(numcol::kProvince).empty() ||
                (r.Cell(numcol::kStatus) != sms_text::kArrived && !Contains(r.Cell(numcol::kStatus), "已停止获取原因")))
              return false;
          return true;
        },
        10000));
    QVERIFY(check("at the end"));
    sim_->SetServiceDelayMs("message", 0);
    sim_->SetServiceDelayMs("segment", 0);
    Timings() = saved;
  }
};

QTEST_MAIN(NumbersTest)
#include "numbers_test.moc"
