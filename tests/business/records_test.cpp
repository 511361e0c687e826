// Pages 4 "短信记录" and 6 "充值记录" and the balance end to end: the real
// HallWindow on the offscreen platform against the platform simulator on
// loopback (and, for replies the simulator never sends, a loopback server
// that answers every request with one scripted text).
#include "business/records.h"

#include <httplib.h>

#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "business/balance.h"
#include "business/record_replies.h"
#include "business/sms_records.h"
#include "core/gbk.h"
#include "core/login_state.h"
#include "core/text.h"
#include "core/timing.h"
#include "entry/login_logic.h"
#include "hall/numbers.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "simulator.h"
#include "support/held_sms_simulator.h"
#include "support/message_boxes.h"
#include "support/qt_printers.h"
#include "support/request_log.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"
#include "ui/widgets.h"

using namespace lanxi;

namespace {

constexpr const char* kUser = "demo001";

// Message boxes shown while a test runs, each kept as "text/style" and
// answered with Ok.
using Boxes = lanxi::testing::MessageBoxRecorder;

// A loopback server that answers every GET with `reply`.
class ScriptedServer {
 public:
  ScriptedServer() {
    server_.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      ++requests_;
      res.set_content(reply_, "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ScriptedServer() {
    server_.stop();
    thread_.join();
  }
  // `reply` in UTF-8; it goes out in GBK, as the platform sends it.
  void SetReply(const std::string& reply) {
    std::lock_guard lock(mutex_);
    reply_ = gbk::FromUtf8(reply);
  }
  int Port() const { return port_; }
  int Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  httplib::Server server_;
  std::mutex mutex_;
  std::string reply_;
  int requests_ = 0;
  int port_ = 0;
  std::thread thread_;
};

// The hall with the records pages attached, never shown: the page tests
// press the buttons themselves, and no worker runs.
struct Hall {
  HallWindow w;
  Hall() { AttachRecords(w); }
  const SmsRecordsPage& sms() const { return w.smsRecords; }
  int Rows() const { return w.smsRecords.records.RowCount(); }
  std::string Cell(int row, int column) const { return w.smsRecords.records.CellText(row, column); }
  // "序号" of every row, joined: "1..30" when they run from 1 without a gap.
  std::string Numbering() const {
    const int n = Rows();
    for (int i = 0; i < n; ++i)
      if (Cell(i, 0) != std::to_string(i + 1)) return "row " + std::to_string(i) + " is " + Cell(i, 0);
    return n == 0 ? "" : "1.." + std::to_string(n);
  }
  // What is left over after a load: the hall enabled and the bar hidden.
  std::string Idle() const {
    return std::string(w.isEnabled() ? "" : " hall disabled") + (w.smsRecords.loading.Visible() ? " bar shown" : "");
  }
};

}  // namespace

class RecordsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<sim::Simulator> sim_;
  Boxes boxes_;

  void LogIn(const std::string& password = "demo123456") {
    LoginState s;
    s.apiHost = sim_->ApiHost();
    s.bases = MakeServerBases(sim_->ApiHost(), sim_->Ports());
    const std::string reply =
        protocol::Request(protocol::BuildUrl(s.bases, protocol::Api::Login, kUser, "demo123456"), 15000);
    QVERIFY2(FillLoginState(s, kUser, "demo123456", reply), reply.c_str());
    s.password = password;
    CurrentLogin().Set(s);
  }
  std::vector<sim::LoggedRequest> Requests(const std::string& endpoint) const {
    return lanxi::testing::RequestsTo(*sim_, endpoint);
  }
  // The last SMS detail request as "endpoint n=... y=...", keys left out
  // when the request had none.
  std::string LastDetailRequest() const {
    std::string out;
    for (auto& r : sim_->RequestLog()) {
      if (r.endpoint != "yh_mx" && r.endpoint != "yh_mx_s") continue;
      out = r.endpoint;
      if (r.query.count("n")) out += " n=" + r.query.at("n");
      if (r.query.count("y")) out += " y=" + r.query.at("y");
    }
    return out;
  }
  // The total of the first page's reply (its second "|"-separated piece) as the server sends it.
  std::string ServerTotal() const {
    return ReadSmsRecords(protocol::Request(SmsRecords::Url(false, "", 0), 3000)).total;
  }

 private slots:
  void initTestCase() {
    ui::InstallGuiBlockingWaiter();
    sim_ = lanxi::testing::StartSimulatorHoldingSms();
    QVERIFY(sim_);
    Timings().loadAnimationStepMs = 1;
  }
  void init() {
    sim_->Reset();
    LogIn();
    boxes_.Restart(ui::Ok);
  }
  void cleanup() { ui::SetMessageBoxHandler(nullptr); }

  // Page counts, the label and "&y=" while paging to the last page and back,
  // the rows of each page numbered from 1, and both refusals at the ends.
  void pagingBothWays() {
    struct Case {
      int records;
      const char* firstLabel;
      int lastPageRows;
    };
    const Case cases[] = {{0, "0/0", 0}, {30, "1/1", 30}, {31, "1/2", 1}, {60, "1/2", 30}, {61, "1/3", 1}};
    for (const Case& c : cases) {
      const std::string name = std::to_string(c.records) + " records";
      sim_->SetSmsRecordCount(kUser, c.records);
      Hall h;
      h.w.frame.smsRecordsButton.Click();  // page 4 becomes current: RefreshSmsRecords
      QCOMPARE(h.w.frame.pages.CurrentPage(), int(kPageSmsRecords));
      QVERIFY2(h.sms().pageNumber.Text() == c.firstLabel, (name + ": " + h.sms().pageNumber.Text()).c_str());
      QCOMPARE(h.sms().total.Text(), c.records ? ServerTotal() : std::string("0"));
      QCOMPARE(LastDetailRequest(), std::string("yh_mx"));
      QCOMPARE(h.Numbering(), c.records ? "1.." + std::to_string(std::min(c.records, 30)) : std::string());
      QCOMPARE(h.Idle(), std::string());

      const long long pages = SmsPageCount(c.records);
      for (long long p = 2; p <= pages; ++p) {
        h.sms().nextPage.Click();
        QCOMPARE(LastDetailRequest(), "yh_mx y=" + std::to_string(p));
        QCOMPARE(h.sms().pageNumber.Text(), PageLabelText(p, pages));
        QCOMPARE(h.Numbering(), "1.." + std::to_string(p == pages ? c.lastPageRows : 30));
        QCOMPARE(h.Idle(), std::string());
      }
      sim_->ClearRequestLog();
      const int rowsBefore = h.Rows();
      h.sms().nextPage.Click();
      QVERIFY2(boxes_.TakeJoined() == "当前已是最后一页/32", name.c_str());
      QCOMPARE(LastDetailRequest(), std::string());
      QCOMPARE(h.Rows(), rowsBefore);

      for (long long p = pages - 1; p >= 1; --p) {
        h.sms().previousPage.Click();
        QCOMPARE(LastDetailRequest(), "yh_mx y=" + std::to_string(p));  // page 1 too, when going back to it
        QCOMPARE(h.sms().pageNumber.Text(), PageLabelText(p, pages));
        QCOMPARE(h.Numbering(), std::string("1..30"));
      }
      sim_->ClearRequestLog();
      h.sms().previousPage.Click();
      QVERIFY2(boxes_.TakeJoined() == "当前已是最前一页/32", name.c_str());
      QCOMPARE(LastDetailRequest(), std::string());
      QCOMPARE(boxes_.TakeJoined(), std::string());
    }
  }

  // The cells of a row, and a "|" inside an SMS text: the record and every
  // record after it are listed.
  void recordCellsAndSeparatorInText() {
    const std::string phone = [&] {
      const std::string reply = protocol::Request(
          protocol::LoggedInUrl(protocol::Api::GetPhone, {"1002", "", "", "", ""}, protocol::form::kTakeBatch), 3000);
      return TextRightOfLast(reply, "|");
    }();
    QVERIFY2(phone.size() == 11, phone.c_str());
    sim_->SetSmsText(phone, "【微信】验证码1234|请勿泄露|谢谢");
    QVERIFY(sim_->DeliverSmsNow(phone));

    Hall h;
    h.sms().refresh.Click();
    QCOMPARE(h.sms().pageNumber.Text(), std::string("1/2"));  // 35 seeded records and this one
    QVERIFY2(h.Rows() == 30, std::to_string(h.Rows()).c_str());
    // Newest first: the delivered SMS heads the page, its text whole.
    QCOMPARE(h.Cell(0, 0), std::string("1"));
    QCOMPARE(h.Cell(0, 1), std::string("1002"));
    QCOMPARE(h.Cell(0, 2), std::string("微信"));
    QCOMPARE(h.Cell(0, 3), phone);
    QCOMPARE(h.Cell(0, 4), std::string("1.50"));
    QVERIFY2(h.Cell(0, 5).size() == 19, h.Cell(0, 5).c_str());  // "YYYY-MM-DD hh:mm:ss"
    QCOMPARE(h.Cell(0, 6), std::string("【微信】验证码1234|请勿泄露|谢谢"));
    QCOMPARE(h.Numbering(), std::string("1..30"));
    // The number and the time show whole in every row: a narrower column fails here.
    for (int r = 0; r < h.Rows(); ++r)
      for (int column : {3, 5})
        QVERIFY2(ui::CellTextFits(h.sms().records.Get(), column, QString::fromStdString(h.Cell(r, column))),
                 (h.Cell(r, column) + " is cut").c_str());
    // The total ends before the search caption's text begins.
    QLabel* total = h.sms().total.Get();
    QLabel* caption = h.sms().searchCaption.Get();
    const int captionText = caption->geometry().right() - caption->fontMetrics().horizontalAdvance(caption->text());
    QVERIFY2(total->x() + total->fontMetrics().horizontalAdvance(total->text()) < captionText,
             ("the total " + h.sms().total.Text() + " runs into the search caption").c_str());
  }

  // SmsSearchMode across search, paging, first page and refresh, and the
  // edit changed without a new search.
  void searchMode() {
    sim_->SetSmsRecordCount(kUser, 500);  // 36 records of project 1000, 36 of 1001
    Hall h;
    h.sms().refresh.Click();
    QCOMPARE(h.sms().pageNumber.Text(), std::string("1/17"));

    struct Step {
      const char* what;
      const char* edit;  // typed before the step; nullptr leaves the edit alone
      ui::Button SmsRecordsPage::*button;
      const char* request;  // the request sent, "" for none
      const char* label;
      const char* rows;     // project id of every row, or a row count
    };
    const Step steps[] = {
        {"search", "1000", &SmsRecordsPage::search, "yh_mx_s n=1000", "1/2", "1000x30"},
        {"next in search mode", nullptr, &SmsRecordsPage::nextPage, "yh_mx_s n=1000 y=2", "2/2", "1000x6"},
        {"edit changed, previous without a search", "1001", &SmsRecordsPage::previousPage, "yh_mx_s n=1001 y=1", "1/2",
         "1001x30"},
        {"first page in search mode", nullptr, &SmsRecordsPage::firstPage, "yh_mx_s n=1001", "1/2", "1001x30"},
        {"search that finds nothing keeps the mode", "13900000000", &SmsRecordsPage::search,
         "yh_mx_s n=13900000000", "0/0", ""},
        // The search text is one value: "&" and "=" in it add no key.
        {"search text with a key in it", "1000&y=2", &SmsRecordsPage::search, "yh_mx_s n=1000&y=2", "0/0", ""},
        {"first page after it uses the edit", "1000", &SmsRecordsPage::firstPage, "yh_mx_s n=1000", "1/2", "1000x30"},
        {"refresh ends the search", nullptr, &SmsRecordsPage::refresh, "yh_mx", "1/17", "30"},
        {"first page after refresh", "1001", &SmsRecordsPage::firstPage, "yh_mx", "1/17", "30"},
        {"next after refresh", nullptr, &SmsRecordsPage::nextPage, "yh_mx y=2", "2/17", "30"},
    };
    std::string typed;
    for (const Step& s : steps) {
      if (s.edit) h.sms().searchText.SetText(typed = s.edit);
      sim_->ClearRequestLog();
      (h.sms().*s.button).Click();
      QVERIFY2(LastDetailRequest() == s.request, (std::string(s.what) + ": " + LastDetailRequest()).c_str());
      QVERIFY2(h.sms().pageNumber.Text() == s.label, (std::string(s.what) + ": " + h.sms().pageNumber.Text()).c_str());
      // "IDxN": N rows, all of project ID; a plain number: the row count.
      std::string rows;
      if (Contains(s.rows, "x")) {
        std::map<std::string, int> ids;
        for (int i = 0; i < h.Rows(); ++i) ids[h.Cell(i, 1)]++;
        for (const auto& [id, n] : ids) rows += (rows.empty() ? "" : ",") + id + "x" + std::to_string(n);
      } else if (h.Rows()) {
        rows = std::to_string(h.Rows());
      }
      QVERIFY2(rows == s.rows, (std::string(s.what) + ": rows " + rows).c_str());
      QVERIFY2(h.Numbering() == (h.Rows() ? "1.." + std::to_string(h.Rows()) : ""), s.what);
      // Only the refresh touches the edit: it empties it.
      if (s.button == &SmsRecordsPage::refresh) typed.clear();
      QVERIFY2(h.sms().searchText.Text() == typed, (std::string(s.what) + ": edit " + h.sms().searchText.Text()).c_str());
      QCOMPARE(boxes_.TakeJoined(), std::string());
      QCOMPARE(h.Idle(), std::string());
    }
    h.sms().refresh.Click();
    QCOMPARE(h.sms().searchText.Text(), std::string());
  }

  // Replies the simulator never sends, and a server that does not answer:
  // counts that are no number, negative or huge, short and long records.
  void badReplies() {
    ScriptedServer server;
    LoginState s = CurrentLogin().Get();
    s.bases.DetailBase = "127.0.0.1:" + std::to_string(server.Port());
    CurrentLogin().Set(s);
    const std::string row6 = "1001#c-京东#c-13800000000#c-0.40#c-验证码1234#c-2026-11-01 10:00:00";
    struct Case {
      const char* name;
      std::string reply;
      const char* label;
      const char* total;
      int rows;
    };
    const Case cases[] = {
        {"empty reply", "", "0/0", "0", 0},
        {"lone zero", "0", "0/0", "0", 0},
        {"label-like", "0/0", "0/0", "0", 0},
        {"count not a number", "abc|1.00|" + row6, "0/0", "0", 0},
        {"negative count", "-5|1.00|" + row6, "0/0", "0", 0},
        {"error text", "账号或密码错误", "0/0", "0", 0},
        {"count of 2^31", "2147483648|9.99|" + row6, "1/71582789", "9.99", 1},
        {"5 and 6 fields", "2|0.80|1#c-a#c-p#c-0.4#c-s#c+" + row6, "1/1", "0.80", 1},
        {"7 fields", "1|0.40|" + row6 + "#c-extra", "1/1", "0.40", 1},
    };
    Hall h;
    for (const Case& c : cases) {
      server.SetReply(c.reply);
      h.sms().refresh.Click();
      QVERIFY2(h.sms().pageNumber.Text() == c.label, (std::string(c.name) + ": " + h.sms().pageNumber.Text()).c_str());
      QVERIFY2(h.sms().total.Text() == c.total, (std::string(c.name) + ": " + h.sms().total.Text()).c_str());
      QVERIFY2(h.Rows() == c.rows, (std::string(c.name) + ": rows " + std::to_string(h.Rows())).c_str());
      QCOMPARE(boxes_.TakeJoined(), std::string());
      QCOMPARE(h.Idle(), std::string());
    }
    QCOMPARE(h.Cell(0, 6), std::string("验证码1234"));
    QCOMPARE(h.Cell(0, 5), std::string("2026-11-01 10:00:00"));

    // Paging from a huge count; a page whose reply has no data leaves the
    // list empty with the new label, and paging goes on from there.
    server.SetReply("2147483648|9.99|" + row6);
    h.sms().refresh.Click();
    server.SetReply("");
    h.sms().nextPage.Click();
    QCOMPARE(h.sms().pageNumber.Text(), std::string("2/71582789"));
    QCOMPARE(h.Rows(), 0);
    QCOMPARE(h.sms().total.Text(), std::string("9.99"));  // paging leaves the total alone
    h.sms().previousPage.Click();
    QCOMPARE(h.sms().pageNumber.Text(), std::string("1/71582789"));
    QCOMPARE(boxes_.TakeJoined(), std::string());

    // A page label edited to garbage: both directions refuse, nothing is sent.
    for (const char* label : {"abc", "3/abc", "", "1/2/3", "99999999999999999999/1"}) {
      h.sms().pageNumber.SetText(label);
      server.SetReply(row6);
      h.sms().previousPage.Click();
      h.sms().nextPage.Click();
      QVERIFY2(boxes_.TakeJoined() == "当前已是最前一页/32,当前已是最后一页/32", label);
      QCOMPARE(h.sms().pageNumber.Text(), std::string(label));
      QCOMPARE(h.Idle(), std::string());
    }
  }

  // Page 6: the orders newest first with their 序号, a new order first after
  // "刷新(Y)", the popup on an empty list and its copy command.
  void rechargeRecords() {
    Hall h;
    AttachNumbers(h.w);  // the copy commands of the popups live with the number operations
    const ui::ReportList list = h.w.rechargeRecords.records;
    h.w.frame.rechargeRecordsButton.Click();
    QCOMPARE(h.w.frame.pages.CurrentPage(), int(kPageRechargeRecords));
    QCOMPARE(list.RowCount(), 3);
    auto Join = [](const std::vector<std::string>& v, const char* sep) {
      std::string out;
      for (const auto& t : v) out += (out.empty() ? "" : sep) + t;
      return out;
    };
    QCOMPARE(Join(list.Row(0), "|"), std::string("1|LX20261120000003|100|2026-11-20 21:45:03|充值成功"));
    QCOMPARE(Join(list.Row(1), "|"), std::string("2|LX20261115000002|20|2026-11-15 09:00:12|未支付"));
    QCOMPARE(Join(list.Row(2), "|"), std::string("3|LX20261101000001|50|2026-11-01 10:20:30|充值成功"));
    QVERIFY(h.w.isEnabled());
    QVERIFY(!h.w.rechargeRecords.loading.Visible());

    // An order made meanwhile comes first after "刷新(Y)".
    const std::string made = protocol::Request(
        protocol::BuildUrl(CurrentLogin().Get().bases, protocol::Api::sc, kUser, "", {"1010", "30"}), 3000);
    QVERIFY2(Contains(made, "weixin://"), made.c_str());
    list.SetSelectedRow(-1);
    std::optional<ui::PopupMenu> menu = h.w.PopupFor(list);
    QVERIFY(menu);
    QCOMPARE(menu->Title(), std::string("复制订单"));
    QVERIFY(menu->Run("刷新(Y)"));
    QCOMPARE(list.RowCount(), 4);
    QCOMPARE(list.CellText(0, 0), std::string("1"));
    QCOMPARE(list.CellText(0, 2), std::string("30"));
    QCOMPARE(list.CellText(0, 4), std::string("未支付"));
    QCOMPARE(list.CellText(3, 1), std::string("LX20261101000001"));

    // "复制订单号(F)": the selected order; nothing without a selection or rows.
    list.SetSelectedRow(1);
    QVERIFY(h.w.PopupFor(list)->Run("复制订单号(F)"));
    QCOMPARE(ui::ClipboardText(), std::string("LX20261120000003"));
    sim_->SetServiceDown("detail", true);  // the reload finds nothing: the list stays empty, silently
    QVERIFY(h.w.PopupFor(list)->Run("刷新(Y)"));
    sim_->SetServiceDown("detail", false);
    QCOMPARE(list.RowCount(), 0);
    menu = h.w.PopupFor(list);
    QVERIFY2(menu && menu->Title() == "复制订单", "the popup shows on an empty list too");
    ui::SetClipboardText("before");
    QVERIFY(menu->Run("复制订单号(F)"));
    QCOMPARE(ui::ClipboardText(), std::string("before"));
    QCOMPARE(boxes_.TakeJoined(), std::string());
    QVERIFY(h.w.isEnabled());
  }

  // The popup "资金明细复制" of page 4 and its copies.
  void detailPopup() {
    Hall h;
    AttachNumbers(h.w);
    const ui::ReportList list = h.w.smsRecords.records;
    QVERIFY2(!h.w.PopupFor(list), "no popup before any record is listed");
    h.sms().refresh.Click();
    list.SetSelectedRow(2);
    std::optional<ui::PopupMenu> menu = h.w.PopupFor(list);
    QVERIFY(menu && menu->Title() == "资金明细复制");
    QVERIFY(menu->Run("复制手机号码(E)"));
    QCOMPARE(ui::ClipboardText(), h.Cell(2, 3));
    QVERIFY(menu->Run("复制短信内容(W)"));
    QCOMPARE(ui::ClipboardText(), h.Cell(2, 6));
    QVERIFY(Contains(ui::ClipboardText(), "验证码"));
  }

  // A request that fails on the network: the page shows what it shows for no
  // records, and the status bar's free cell says why, without the password;
  // the next load that gets through clears it.
  void networkFailures() {
    sim_->SetSmsRecordCount(kUser, 61);
    Hall h;
    const ui::StatusBar status = h.w.frame.status;
    auto reason = [&] { return h.w.frame.failure.Text(); };
    struct Step {
      const char* what;
      bool down;
      std::function<void()> act;
      const char* label;  // page 4's label afterwards; nullptr for page 6
      int rows;
    };
    const Step steps[] = {
        {"refresh", true, [&] { h.sms().refresh.Click(); }, "0/0", 0},
        {"refresh again", false, [&] { h.sms().refresh.Click(); }, "1/3", 30},
        {"next page", true, [&] { h.sms().nextPage.Click(); }, "2/3", 0},
        {"previous page", false, [&] { h.sms().previousPage.Click(); }, "1/3", 30},
        {"recharge records", true, [&] { h.w.frame.rechargeRecordsButton.Click(); }, nullptr, 0},
        {"刷新(Y)", false, [&] { QVERIFY(h.w.PopupFor(h.w.rechargeRecords.records)->Run("刷新(Y)")); }, nullptr, 3},
    };
    for (const Step& s : steps) {
      sim_->SetServiceDown("detail", s.down);
      s.act();
      const std::string why = reason();
      if (s.down) {
        QVERIFY2(StartsWith(why, "网络连接失败："), (std::string(s.what) + ": '" + why + "'").c_str());
        QVERIFY2(!Contains(why, "demo123456"), s.what);
      } else {
        QVERIFY2(why.empty(), (std::string(s.what) + ": '" + why + "'").c_str());
      }
      if (s.label) {
        QVERIFY2(h.sms().pageNumber.Text() == s.label, (std::string(s.what) + ": " + h.sms().pageNumber.Text()).c_str());
        QVERIFY2(h.Rows() == s.rows, s.what);
      } else {
        QVERIFY2(h.w.rechargeRecords.records.RowCount() == s.rows, s.what);
      }
      QCOMPARE(boxes_.TakeJoined(), std::string());
      QVERIFY2(h.w.isEnabled(), s.what);
    }
    sim_->SetServiceDown("detail", false);
  }

  // While a load runs the hall takes no input and the page's bar shows; both
  // end with the load.
  void loadsDisableTheHall() {
    Hall h;
    sim_->SetServiceDelayMs("detail", 200);
    struct Load {
      const char* name;
      ui::ProgressBar bar;
      std::function<void()> start;
    };
    const Load loads[] = {
        {"page 4", h.w.smsRecords.loading, [&] { h.sms().refresh.Click(); }},
        {"page 6", h.w.rechargeRecords.loading, [&] { h.w.frame.rechargeRecordsButton.Click(); }},
    };
    for (const Load& l : loads) {
      std::string meanwhile;
      QTimer::singleShot(100, [&] {
        meanwhile = std::string(h.w.isEnabled() ? "enabled" : "disabled") + (l.bar.Visible() ? " bar" : " no bar");
      });
      l.start();
      QVERIFY2(meanwhile == "disabled bar", (std::string(l.name) + ": " + meanwhile).c_str());
      QVERIFY2(h.w.isEnabled() && !l.bar.Visible(), l.name);
    }
    sim_->SetServiceDelayMs("detail", 0);
  }

  // BalancePoller from the first activation: the balance follows the server;
  // replies without a "|" (an error text, a bare number, no body at all)
  // leave the cell as it was.
  void balancePoller() {
    const Timing saved = Timings();
    Timings().balanceMinMs = 20;
    Timings().balanceMaxMs = 40;
    QVERIFY(sim_->SetBalance(kUser, 12.5));
    Hall h;
    h.w.show();
    h.w.activateWindow();
    auto balance = [&] { return h.w.frame.status.CellText(kBalanceCell); };
    QVERIFY2(QTest::qWaitFor([&] { return balance() == "12.50"; }, 10000), balance().c_str());
    QVERIFY(sim_->SetBalance(kUser, 33));
    QVERIFY2(QTest::qWaitFor([&] { return balance() == "33.00"; }, 10000), balance().c_str());

    ScriptedServer server;
    LoginState s = CurrentLogin().Get();
    s.bases.DockingBase = "127.0.0.1:" + std::to_string(server.Port());
    for (const char* reply : {"账号或密码错误", "44.00", ""}) {
      server.SetReply(reply);
      const int before = server.Requests();
      CurrentLogin().Set(s);
      // Three passes more: the first may still have gone out to the simulator.
      QVERIFY2(QTest::qWaitFor([&] { return server.Requests() >= before + 3; }, 10000), reply);
      QVERIFY2(balance() == "33.00", (std::string(reply) + ": " + balance()).c_str());
    }
    server.SetReply("55.50|0.00");
    QVERIFY2(QTest::qWaitFor([&] { return balance() == "55.50"; }, 10000), balance().c_str());
    h.w.Threads().StopAll();
    Timings() = saved;
  }

  // RefreshBalance after a payment, from another thread, while the poller
  // sleeps between its passes.
  void refreshAfterPayment() {
    const Timing saved = Timings();
    Timings().balanceMinMs = Timings().balanceMaxMs = 600000;
    // The poller's first pass must have shown its answer before the payment's
    // refresh, or its late "110.00" could land after the refresh's "120.00".
    // The status bar shows the login's 100.00 until the poller's answer.
    QVERIFY(sim_->SetBalance(kUser, 110));
    Hall h;
    h.w.show();
    h.w.activateWindow();
    auto balance = [&] { return h.w.frame.status.CellText(kBalanceCell); };
    QVERIFY2(QTest::qWaitFor([&] { return balance() == "110.00"; }, 10000), balance().c_str());
    QVERIFY(sim_->SetBalance(kUser, 120));
    std::thread payment([&] { h.w.hooks.refreshBalance(); });
    const bool refreshed = QTest::qWaitFor([&] { return balance() == "120.00"; }, 10000);
    payment.join();
    QVERIFY2(refreshed, balance().c_str());
    QCOMPARE(Requests("Dalance").size(), size_t(2));
    h.w.Threads().StopAll();
    Timings() = saved;
  }

};

QTEST_MAIN(RecordsTest)
#include "records_test.moc"
