// Held numbers outlive the client: the real HallWindow on the offscreen
// platform against the platform simulator on loopback, with the settings
// store in a temporary folder. Numbers taken in one hall come back in the
// next hall of the same account, are polled again and can be released; the
// exits write the list before the program ends; a kept list that is damaged,
// foreign, too large or not a file starts an empty list with a line in the
// diagnostic log.
#include "hall/kept_numbers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "business/account_settings.h"
#include "core/config.h"
#include "core/login_state.h"
#include "core/text.h"
#include "core/timing.h"
#include "hall/number_commands.h"
#include "hall/project_chooser.h"
#include "hall/sms_poller.h"
#include "protocol/diagnostic_log.h"
#include "protocol/request.h"
#include "simulator.h"
#include "store/settings_db.h"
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

using Hall = testing::HallFixture;

using testing::Join;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TakeTimeAgo(int seconds) {
  return QDateTime::currentDateTime().addSecs(-seconds).toString("yyyy-MM-dd hh:mm:ss").toStdString();
}

}  // namespace

class KeptNumbersTest : public QObject {
  Q_OBJECT

  std::unique_ptr<sim::Simulator> sim_;
  testing::MessageBoxRecorder boxes_;
  std::unique_ptr<QTemporaryDir> dir_;
  Timing saved_;

  std::string Root() const { return dir_->path().toStdString() + "/store"; }
  std::string Account() const { return CurrentLogin().Get().account; }
  // Logs in as the demo account `which` with the store under the test's folder.
  void LogIn(size_t which = 0) {
    const std::string why = testing::LogInDemoUser(*sim_, which);
    QVERIFY2(why.empty(), why.c_str());
    CurrentLogin().Update([&](LoginState& s) { s.settingsRoot = Root(); });
  }
  // Where the account's list lies on disk (the library and table exist).
  std::string KeptFile() const {
    SettingsDb db;
    db.CreateLibrary(Root(), "设置");
    db.CreateTable("用户");
    return db.RecordPath("用户", Account()) + "号码.数据";
  }
  void PutKept(const std::string& bytes) const {
    const std::string file = KeptFile();
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }
  // The numbers of the account's kept list; "unreadable: ..." when it cannot be read.
  std::string KeptPhones() const {
    SettingsDb db;
    std::string bytes, err, why;
    if (!db.OpenLibrary(Root(), "设置") || !db.ReadBytes("用户", Account(), "号码", bytes, &err)) return err;
    std::vector<KeptNumber> rows;
    if (!DecodeKeptNumbers(Account(), bytes, rows, why)) return "unreadable: " + why;
    std::vector<std::string> phones;
    for (const auto& r : rows) phones.push_back(r.phone);
    return Join(phones);
  }
  // A number the simulator assigns to the logged-in account, outside any hall.
  std::string TakeOnServer() const {
    const std::string reply = protocol::Request(
        protocol::LoggedInUrl(protocol::Api::GetPhone, {"1001", "", "", "", ""}, protocol::form::kTakeBatch), 3000);
    return StartsWith(reply, "1|") ? TextRightOfLast(reply, "|") : std::string();
  }
  std::vector<sim::LoggedRequest> PollsOf(const std::string& phone) const {
    std::vector<sim::LoggedRequest> out;
    for (auto& r : testing::RequestsTo(*sim_, "GetMessage"))
      if (r.query.count("phone") && r.query.at("phone") == phone) out.push_back(r);
    return out;
  }

 private slots:
  void initTestCase() {
    ui::InstallGuiBlockingWaiter();
    sim_ = testing::StartSimulatorHoldingSms();
    QVERIFY(sim_);
    Config c = AppConfig();
    c.segmentHost = sim_->SegmentHost();
    SetAppConfig(c);
    saved_ = Timings();
  }
  void init() {
    Timings() = saved_;
    testing::UseFastNumberTimings(Timings());
    sim_->Reset();
    sim_->SetSmsDelayMs(testing::kSmsHeldMs);
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    LogIn();
    boxes_.Restart();
  }
  void cleanup() {
    ui::SetMessageBoxHandler(nullptr);
    protocol::CloseDiagnosticLog();
    Timings() = saved_;
  }

  // Two numbers taken, the hall gone (the exit question names them), a code
  // delivered meanwhile: the next hall of the account shows both rows before
  // it opens, polls them and shows the code; another account sees none.
  void heldNumbersComeBack() {
    std::vector<std::string> phones;
    std::vector<std::string> takenAt;
    {
      Hall h;
      QVERIFY(h.Open());
      h.Choose(kJd);
      h.page.count.SetText("2");
      QVERIFY(h.ClickAndWait(h.page.take));
      phones = h.Phones();
      QCOMPARE(phones.size(), size_t(2));
      for (int i = 0; i < 2; ++i) takenAt.push_back(h.Cell(i, numcol::kTakenAt));
      boxes_.answer = ui::Cancel;
      QVERIFY(!h.w.close());
      QCOMPARE(Join(boxes_.Take()), std::string("退出用户端？仍有2个号码未释放，下次登录时会恢复。/1"));
    }
    sim_->SetSmsText(phones[0], "【京东】您的验证码是246810");
    QVERIFY(sim_->DeliverSmsNow(phones[0]));
    sim_->ClearRequestLog();

    LogIn();
    {
      Hall h;
      QCOMPARE(h.Phones(), phones);  // back before the hall opens
      for (int i = 0; i < 2; ++i) {
        QCOMPARE(h.Cell(i, numcol::kTakenAt), takenAt[static_cast<size_t>(i)]);
        QCOMPARE(h.Cell(i, numcol::kProjectId), std::string("1001"));
        QCOMPARE(h.Cell(i, numcol::kRowNumber), std::to_string(i + 1));
      }
      QVERIFY(h.Open());
      h.Choose(kJd);
      QTRY_COMPARE_WITH_TIMEOUT(h.Cell(0, numcol::kCode), std::string("246810"), 8000);
      QCOMPARE(h.Cell(0, numcol::kStatus), std::string(sms_text::kArrived));
      QTRY_VERIFY_WITH_TIMEOUT(!PollsOf(phones[1]).empty(), 8000);
      QTRY_VERIFY_WITH_TIMEOUT(!h.Cell(1, numcol::kProvince).empty(), 8000);
      // The code stays with its row in the kept list too.
      QTRY_COMPARE_WITH_TIMEOUT(KeptPhones(), Join(phones), 5000);
    }

    // Another account's hall starts empty and leaves this account's list alone.
    LogIn(1);
    {
      Hall other;
      QCOMPARE(other.page.numbers.Count(), 0);
    }
    LogIn();
    QCOMPARE(KeptPhones(), Join(phones));

    // Released on the server through the hall, the numbers leave the kept list.
    {
      Hall h;
      QCOMPARE(h.Phones(), phones);
      QCOMPARE(h.Cell(0, numcol::kCode), std::string("246810"));
      QVERIFY(h.Open());
      boxes_.answer = ui::Yes;
      QTest::mouseClick(h.page.releaseAll.Get(), Qt::LeftButton);
      QCOMPARE(Join(boxes_.Take()), std::string("确定释放全部2个号码？/4"));
      QVERIFY(sim_->HeldNumbers(Account()).empty());
    }
    QCOMPARE(KeptPhones(), std::string("不存在"));
    Hall h;
    QCOMPARE(h.page.numbers.Count(), 0);
  }

  // Rows leave the kept list as they leave the list: release one, blacklist
  // one, and a number the time-out released already. The exit question
  // counts the numbers still held.
  void keptListFollowsTheRows() {
    Hall h;
    h.Choose(chooser_text::kNothingFound);
    std::vector<std::string> phones;
    for (int i = 0; i < 4; ++i) phones.push_back(TakeOnServer());
    QVERIFY(std::count(phones.begin(), phones.end(), std::string()) == 0);
    std::vector<RowIdentity> ids;
    for (const auto& p : phones) ids.push_back(h.page.numbers.Append(p, NowTakeTime(), "1001"));
    QTRY_COMPARE_WITH_TIMEOUT(KeptPhones(), Join(phones), 5000);
    QCOMPARE(h.w.hooks.heldNumbers(), 4);

    h.page.numbers.Control().SetSelectedRow(1);
    h.w.hooks.releaseNumber();
    h.page.numbers.Control().SetSelectedRow(1);
    h.w.hooks.blacklistNumber();
    QCOMPARE(Join(boxes_.Take()), std::string("释放号码/4,拉黑号码/4"));
    QTRY_COMPARE_WITH_TIMEOUT(KeptPhones(), Join({phones[0], phones[3]}), 5000);

    h.page.numbers.Write(ids[3], {{numcol::kStatus, sms_text::kAutoReleased}});
    QTRY_COMPARE_WITH_TIMEOUT(KeptPhones(), phones[0], 5000);
    QCOMPARE(h.w.hooks.heldNumbers(), 1);
    boxes_.answer = ui::Cancel;
    QVERIFY(!h.w.close());
    QCOMPARE(Join(boxes_.Take()), std::string("退出用户端？仍有1个号码未释放，下次登录时会恢复。/1"));

    h.page.numbers.DeleteAll();
    QTRY_COMPARE_WITH_TIMEOUT(KeptPhones(), std::string("不存在"), 5000);
    QCOMPARE(h.w.hooks.heldNumbers(), 0);
    QVERIFY(!h.w.close());
    QCOMPARE(Join(boxes_.Take()), std::string("退出用户端/1"));

    // Without a store nothing is kept, and the exit promises nothing.
    CurrentLogin().Update([](LoginState& s) { s.settingsRoot.clear(); });
    Hall noStore;
    noStore.page.numbers.Append(phones[0], NowTakeTime(), "1001");
    QVERIFY(!noStore.w.close());
    QCOMPARE(Join(boxes_.Take()), std::string("退出用户端/1"));
  }

  // A number whose wait ran out while the client was away shows the time-out
  // at once and is not polled; one still inside its wait is polled; an
  // arrived SMS keeps its code however old.
  void waitsRunOnWhileAway() {
    const std::string late = TakeOnServer(), waiting = TakeOnServer(), arrived = TakeOnServer();
    QVERIFY(!late.empty() && !waiting.empty() && !arrived.empty());
    PutKept(EncodeKeptNumbers(Account(), {{"1", late, "", "", "", TakeTimeAgo(121), "1001"},
                                          {"2", waiting, "", "", "", TakeTimeAgo(10), "1001"},
                                          {"3", arrived, "5566", sms_text::kArrived, "【京东】码5566", TakeTimeAgo(900), "1001"}}));
    sim_->ClearRequestLog();
    Hall h;
    QCOMPARE(h.Phones(), (std::vector<std::string>{late, waiting, arrived}));
    QCOMPARE(h.Cell(0, numcol::kStatus), std::string(sms_text::kTimedOut));
    QCOMPARE(h.Cell(2, numcol::kCode), std::string("5566"));
    QCOMPARE(h.Cell(2, numcol::kSms), std::string("【京东】码5566"));
    QVERIFY(h.Open());
    h.Choose(kJd);
    QTRY_VERIFY_WITH_TIMEOUT(PollsOf(waiting).size() >= 2, 8000);
    QVERIFY(PollsOf(late).empty());
    QVERIFY(PollsOf(arrived).empty());
    QCOMPARE(h.Cell(0, numcol::kStatus), std::string(sms_text::kTimedOut));
    QCOMPARE(h.Cell(2, numcol::kStatus), std::string(sms_text::kArrived));
  }

  // The exits write the list before the program ends, even when the list's
  // own write is not yet due: the hall's closing and an accepted withdrawal.
  void exitsWriteTheList() {
    Timings().keptNumbersWriteMs = 600000;  // only an exit writes within the test
    struct Case {
      const char* name;
      size_t account;
      std::function<void(HallWindow&)> exit;
      std::string question;
    };
    const std::vector<Case> cases = {
        {"closing", 0, [](HallWindow& w) { w.close(); }, "退出用户端？仍有2个号码未释放，下次登录时会恢复。/1"},
        {"withdrawal", 1,
         [](HallWindow& w) {
           w.profile.withdrawalAmount.SetText("50");
           w.profile.applyWithdrawal.Click();
         },
         "提现申请已提交，处理中，次日中午到账/32"},
    };
    for (const auto& c : cases) {
      init();
      Timings().keptNumbersWriteMs = 600000;
      LogIn(c.account);
      boxes_.Restart(ui::Ok);
      QPointer<HallWindow> w = new HallWindow();
      AttachNumbers(*w);
      AttachAccountSettings(*w);
      std::string keptAtExit = "the program did not end";
      w->hooks.exitProgram = [&] { keptAtExit = KeptPhones(); };
      const std::vector<std::string> phones = {TakeOnServer(), TakeOnServer()};
      QVERIFY2(!phones[0].empty() && !phones[1].empty(), c.name);
      for (const auto& p : phones) w->numbers.numbers.Append(p, NowTakeTime(), "1001");
      QTest::qWait(50);
      QVERIFY2(KeptPhones() == "不存在", c.name);  // nothing written before the exit
      c.exit(*w);
      QVERIFY2(keptAtExit == Join(phones), (std::string(c.name) + ": " + keptAtExit).c_str());
      QVERIFY2(Join(boxes_.Take()) == c.question, c.name);
      delete w.data();
    }
  }

  // A kept list that cannot be trusted: the hall starts empty at once (no
  // hang on a FIFO, nothing read through a link), the diagnostic log says
  // why, and the first change of the list replaces a regular file; a special
  // file is never replaced.
  void untrustedKeptLists() {
    const std::string log = dir_->path().toStdString() + "/diagnostic.log";
    QVERIFY(protocol::OpenDiagnosticLog(log));
    const std::string header = "lanxi-kept-numbers 1\t";
    const std::string now = NowTakeTime();
    const std::string row = "1\t13800001111\t\t\t\t" + now + "\t1001\n";
    std::string many = header + Account() + "\n";
    for (size_t i = 0; i <= kMaxKeptNumbers; ++i) many += row;
    const std::string outside = dir_->path().toStdString() + "/outside";

    struct Case {
      const char* name;
      std::function<void(const std::string& file)> plant;
      const char* why;
      bool replaced;  // the next change of the list is written in its place
    };
    auto bytes = [&](std::string b) { return [this, b](const std::string&) { PutKept(b); }; };
    const std::vector<Case> cases = {
        {"not a kept list", bytes("用户|密码\n"), "does not start with its header", true},
        {"another account", bytes(header + "someone-else\n" + row), "belongs to another account", true},
        {"a row of two fields", bytes(header + Account() + "\n1\t13800001111\n"), "line 2 has 2 fields", true},
        {"a bad escape", bytes(header + Account() + "\n1\t138\\x\t\t\t\t" + now + "\t1001\n"), "bad escape", true},
        {"not UTF-8", bytes(header + Account() + "\n1\t\xff\xfe\t\t\t\t" + now + "\t1001\n"), "not UTF-8", true},
        {"a time the client never writes", bytes(header + Account() + "\n1\t138\t\t\t\tyesterday\t1001\n"),
         "no time taken", true},
        {"a project id that is no number", bytes(header + Account() + "\n1\t138\t\t\t\t" + now + "\tabc\n"),
         "bad project id", true},
        {"cut short", bytes(header + Account() + "\n" + row.substr(0, row.size() - 1)), "cut short", true},
        {"too many rows", bytes(many), "more than 1000", true},
        {"past the store's limit", bytes(header + Account() + "\n" + row + std::string(1 << 20, 'x')),
         "the store refused the list", true},
        {"a FIFO", [](const std::string& f) { QCOMPARE(::mkfifo(f.c_str(), 0600), 0); }, "the store refused the list",
         false},
        {"a link to a good list",
         [&](const std::string& f) {
           std::ofstream(outside, std::ios::binary | std::ios::trunc) << header + Account() + "\n" + row;
           QCOMPARE(::symlink(outside.c_str(), f.c_str()), 0);
         },
         "the store refused the list", false},
        {"a folder", [](const std::string& f) { QVERIFY(std::filesystem::create_directories(f)); },
         "the store refused the list", false},
    };
    for (const auto& c : cases) {
      std::error_code ec;
      std::filesystem::remove_all(Root(), ec);
      const std::string file = KeptFile();
      std::filesystem::create_directories(std::filesystem::path(file).parent_path());
      c.plant(file);
      const auto type = std::filesystem::symlink_status(file).type();
      const size_t logged = FileText(log).size();
      {
        Hall h;
        QVERIFY2(h.page.numbers.Count() == 0, c.name);
        const std::string line = FileText(log).substr(logged);
        QVERIFY2(Contains(line, "note=\"kept numbers of " + Account() + ": ") && Contains(line, c.why) &&
                     Contains(line, "the numbers list starts empty"),
                 (std::string(c.name) + " logged: " + line).c_str());
        h.page.numbers.Append("13900002222", NowTakeTime(), "1001");
        QTest::qWait(50);
      }
      if (c.replaced) {
        QVERIFY2(KeptPhones() == "13900002222", (std::string(c.name) + ": " + KeptPhones()).c_str());
      } else {
        QVERIFY2(std::filesystem::symlink_status(file).type() == type, c.name);
        QVERIFY2(Contains(FileText(log).substr(logged), "the list could not be written"), c.name);
      }
    }
    QCOMPARE(FileText(outside), header + Account() + "\n" + row);
  }

  // Two clients of one account: each write is a whole list, the last one stands.
  void lastWriterWins() {
    Hall first, second;
    first.Choose(chooser_text::kNothingFound);
    second.Choose(chooser_text::kNothingFound);
    first.page.numbers.Append("13800000001", NowTakeTime(), "1001");
    QTRY_COMPARE_WITH_TIMEOUT(KeptPhones(), std::string("13800000001"), 5000);
    second.page.numbers.Append("13800000002", NowTakeTime(), "1001");
    second.page.numbers.Append("13800000003", NowTakeTime(), "1001");
    QTRY_COMPARE_WITH_TIMEOUT(KeptPhones(), std::string("13800000002,13800000003"), 5000);
    Hall third;
    QCOMPARE(third.Phones(), (std::vector<std::string>{"13800000002", "13800000003"}));
  }

  // The format: every text survives the round trip, whatever it holds;
  // waiting statuses are kept empty; rows without a number are not kept.
  void format() {
    const std::vector<KeptNumber> rows = {
        {"1", "13800000001", "123456", sms_text::kArrived, "tab\there\nnew line\r\\n back\\slash 【京东】|x", "2026-12-13 08:00:00", "1001"},
        {"12", "13800000002", "", "已停止获取原因：号码异常", "", "2026-12-13 08:00:01", "1003"},
    };
    const std::string bytes = EncodeKeptNumbers("张 三\t\\", rows);
    QVERIFY(StartsWith(bytes, "lanxi-kept-numbers 1\t张 三\\t\\\\\n"));
    QCOMPARE(static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')), 3);
    std::vector<KeptNumber> back;
    std::string why;
    QVERIFY2(DecodeKeptNumbers("张 三\t\\", bytes, back, why), why.c_str());
    QVERIFY(back == rows);
    QVERIFY(!DecodeKeptNumbers("张 三", bytes, back, why));
    QVERIFY(back.empty());
    QCOMPARE(EncodeKeptNumbers("a", {}), std::string());

    auto row = [](const std::string& phone, const std::string& status) {
      NumberRow r;
      r.cells = {"1", phone, "", "", status, "", "2026-12-13 08:00:00", "1001"};
      return r;
    };
    struct Case {
      std::string status, kept;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {sms_text::kPolling, ""},
        {"还没有收到短信，请稍后再试", ""},
        {number_text::kWaitingAgain, ""},
        {sms_text::kTimedOut, sms_text::kTimedOut},
        {sms_text::kArrived, sms_text::kArrived},
        {"该号码已释放或不在您的列表中", "该号码已释放或不在您的列表中"},
    };
    for (const auto& c : cases) {
      const auto kept = KeptNumbersOf({row("13800000001", c.status)});
      QVERIFY2(kept.size() == 1 && kept[0].status == c.kept, c.status.c_str());
    }
    QVERIFY(KeptNumbersOf({row("", ""), row("13800000001", sms_text::kAutoReleased)}).empty());
  }
};

QTEST_MAIN(KeptNumbersTest)
#include "kept_numbers_test.moc"
