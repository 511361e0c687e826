// Recharge and payment end to end: the real HallWindow on the offscreen
// platform with page 5 attached, against the platform simulator on loopback.
// Orders are made on the simulator's pay service, the QR code in the picture
// box is read back with zbar, a stand-in browser behind the browser seam
// loads the payment page from its loopback address, and the simulator marks
// orders paid through its control or the page's link.
#include "business/recharge.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "business/browser_opener.h"
#include "business/payment.h"
#include "business/payment_worker.h"
#include "core/login_state.h"
#include "core/text.h"
#include "core/timing.h"
#include "net/http_transport.h"
#include "protocol/request.h"
#include "qr/qr_image.h"
#include "qr/qr_test_support.h"
#include "simulator.h"
#include "support/join.h"
#include "support/message_boxes.h"
#include "support/request_log.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

using namespace lanxi;

namespace QTest {
template <>
inline char* toString(const std::string& s) {
  return qstrdup(s.c_str());
}
}  // namespace QTest

namespace {

using testing::Join;

// Message boxes shown while a test runs, each kept as "text/style" and
// answered with Ok.
using Boxes = lanxi::testing::MessageBoxRecorder;

// One GET as a browser sends it, on the calling thread: the status and the body.
std::pair<int, std::string> BrowserGet(const std::string& url) {
  HttpTransport t;
  t.SetTimeouts(5000, 5000, 5000, 5000);
  t.Open("GET", url);
  t.SetRequestHeader("Accept", "text/html");
  t.Send();
  return {t.Status(), t.ResponseBody()};
}

// A stand-in for the desktop's browser behind the browser seam. Like a real
// one it returns at once and loads the page on its own thread, through the
// address it was given; it also asks for a path next to it (the icon a
// browser looks for), which must not be the page. `starts` false: the
// browser cannot be started and loads nothing.
struct Browser {
  std::mutex mutex;
  std::vector<std::string> urls;
  std::vector<std::string> pages;    // the page as loaded, "(status N)" when not 200
  std::vector<int> otherPathStatus;  // status of <origin>/favicon.ico
  std::vector<std::thread> loads;
  bool starts = true;

  void Install() {
    SetBrowserOpener([this](const std::string& url) {
      std::lock_guard lock(mutex);
      urls.push_back(url);
      if (!starts) return false;
      loads.emplace_back([this, url] {
        const auto [status, body] = BrowserGet(url);
        const std::string origin = url.substr(0, url.find('/', std::string("http://").size()));
        const int other = BrowserGet(origin + "/favicon.ico").first;
        std::lock_guard lock(mutex);
        pages.push_back(status == 200 ? body : "(status " + std::to_string(status) + ")");
        otherPathStatus.push_back(other);
      });
      return true;
    });
  }
  size_t Count() {
    std::lock_guard lock(mutex);
    return urls.size();
  }
  size_t Loaded() {
    std::lock_guard lock(mutex);
    return pages.size();
  }
  void Clear() {
    std::vector<std::thread> running;
    {
      std::lock_guard lock(mutex);
      running.swap(loads);
    }
    for (auto& t : running) t.join();
    std::lock_guard lock(mutex);
    urls.clear();
    pages.clear();
    otherPathStatus.clear();
    starts = true;
  }
};

// Every file below `folder`.
std::vector<std::string> FilesBelow(const QString& folder) {
  std::vector<std::string> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out.push_back(it.next().toStdString());
  return out;
}

// Page 5 of a hall; RefreshBalance is the real balance request into cell 3.
struct Hall {
  HallWindow w;
  std::shared_ptr<PaymentDesk> desk;
  RechargePage page;
  std::shared_ptr<std::atomic<int>> refreshes = std::make_shared<std::atomic<int>>(0);
  Hall() {
    desk = AttachRecharge(w);
    page = w.recharge;
    w.hooks.refreshBalance = [status = w.frame.status, n = refreshes] {
      const auto parts = SplitText(protocol::Request(protocol::LoggedInUrl(protocol::Api::Dalance), 3000), "|");
      if (parts.size() >= 2) status.SetCellText(3, parts[0]);
      ++*n;
    };
    w.show();
  }
  ~Hall() { w.Threads().StopAll(); }

  // Left press on a channel's label: 0 微信支付, 1 支付宝付, 2 微信网页跳转支付, 3 支付宝网页跳转支付.
  void Choose(int label) const {
    const ui::Label labels[] = {page.wechatQrLabel, page.alipayQrLabel, page.wechatWebLabel, page.alipayWebLabel};
    QTest::mouseClick(labels[label].Get(), Qt::LeftButton);
  }
  // A press of "提交订单" with `amount`. A press within the double-click
  // interval of the one before would be taken as its second click, so the
  // helper waits that out as a user pressing again would.
  void Submit(const std::string& amount) {
    page.amount.SetText(amount);
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (lastPress.isValid() && lastPress.elapsed() <= interval)
      QTest::qWait(static_cast<int>(interval - lastPress.elapsed()) + 20);
    Press();
  }
  void Press() {
    lastPress.start();
    QTest::mouseClick(page.submitOrder.Get(), Qt::LeftButton);
  }
  QElapsedTimer lastPress;
  void Close() const { QTest::mouseClick(page.closeOrder.Get(), Qt::LeftButton); }
  bool WaitIdle() {
    return QTest::qWaitFor([&] { return w.Threads().Running() == 0; }, 20000);
  }
  bool WaitPicture() {
    return QTest::qWaitFor([&] { return page.paymentCode.HasPicture(); }, 20000);
  }
  std::string Submit() const { return page.submitOrder.Text() + (page.submitOrder.Enabled() ? " on" : " off"); }
  // zbar's reading of the picture box.
  std::string Decoded() const {
    const QByteArray b = page.paymentCode.Get()->PictureBytes();
    qrtest::Picture picture;
    std::string error;
    if (!qrtest::ParseBmp(std::string(b.constData(), static_cast<size_t>(b.size())), picture, error))
      return "(no BMP: " + error + ")";
    return Join(qrtest::ZbarDecode(picture), "|");
  }
};

}  // namespace

class RechargeTest : public QObject {
  Q_OBJECT

  std::unique_ptr<sim::Simulator> sim_;
  QTemporaryDir home_;  // the user's runtime and cache folders
  Timing defaults_;
  int doubleClickMs_ = 0;
  Boxes boxes_;
  Browser browser_;

  std::vector<sim::LoggedRequest> Requests(const std::string& endpoint) const {
    return lanxi::testing::RequestsTo(*sim_, endpoint);
  }
  std::string NewestOrder() const {
    const auto orders = sim_->Orders();
    return orders.empty() ? std::string() : orders.back().orderId;
  }
  // Page files anywhere a page could have been written: the user's runtime
  // and cache folders and the program's folder.
  std::vector<std::string> PageFiles() const {
    std::vector<std::string> out;
    for (const QString& folder : {home_.path(), QCoreApplication::applicationDirPath()})
      for (const std::string& f : FilesBelow(folder))
        if (QString::fromStdString(f).endsWith(".html") || QString::fromStdString(f).endsWith(".htm"))
          out.push_back(f);
    return out;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    qputenv("XDG_RUNTIME_DIR", (home_.path() + "/run").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home_.path() + "/cache").toLocal8Bit());
    QVERIFY(QDir().mkpath(home_.path() + "/run") && QDir().mkpath(home_.path() + "/cache"));
    ui::InstallGuiBlockingWaiter();
    sim_ = std::make_unique<sim::Simulator>();
    QVERIFY(sim_->Start());
    defaults_ = Timings();
    doubleClickMs_ = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  }
  void init() {
    sim_->Reset();
    LoginState s;
    s.apiHost = sim_->ApiHost();
    s.bases = MakeServerBases(sim_->ApiHost(), sim_->Ports());
    s.account = sim_->DemoAccounts()[0].account;
    s.password = sim_->DemoAccounts()[0].password;
    CurrentLogin().Set(s);
    Timing& t = Timings();
    t = defaults_;
    t.paymentQrWaitMs = 1;
    t.paymentPollMs = 20;
    t.paymentPolls = 1000000;  // until the test pays or closes; tests of the limit set their own
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(doubleClickMs_);
    boxes_.Restart(ui::Ok);
    browser_.Clear();
    browser_.Install();
  }
  void cleanup() {
    ui::SetMessageBoxHandler(nullptr);
    SetBrowserOpener(nullptr);
    browser_.Clear();
    QVERIFY2(PageFiles().empty(), Join(PageFiles()).c_str());
  }

  // The page as designed: texts, the amount "20", no channel selected, and a
  // label press selecting its radio button alone.
  void pageAndChannelLabels() {
    Hall h;
    QCOMPARE(h.page.amount.Text(), std::string("20"));
    QCOMPARE(h.Submit(), std::string("提交订单 on"));
    QCOMPARE(h.page.closeOrder.Text(), std::string("关闭订单"));
    QCOMPARE(h.page.orderBox.Text(), std::string("请在120秒内付款，没有下单自动关闭后不到账"));
    const ui::RadioButton radios[] = {h.page.wechatQr, h.page.alipayQr, h.page.wechatWeb, h.page.alipayWeb};
    auto state = [&] {
      std::string s;
      for (const auto& r : radios) s += r.Checked() ? '1' : '0';
      return s;
    };
    QCOMPARE(state(), std::string("0000"));
    const char* after[] = {"1000", "0100", "0010", "0001"};
    for (int label : {0, 1, 2, 3}) {
      h.Choose(label);
      QCOMPARE(state(), std::string(after[label]));
    }
    h.Choose(1);
    QCOMPARE(state(), std::string("0100"));
  }

  // The channel order when more than one is selected (only possible by
  // code), and the exact-reply rule of the result.
  void channelOrderAndPaidReply() {
    struct Case {
      ChannelSelection selection;
      const char* channel;  // "" for none
    } cases[] = {
        {{false, false, false, false}, ""}, {{true, true, true, true}, "1010"},   {{false, true, true, false}, "1"},
        {{false, false, true, true}, "58"}, {{false, false, false, true}, "167"},
    };
    for (const auto& c : cases) {
      const auto chosen = ChooseChannel(c.selection);
      QCOMPARE(std::string(chosen ? PaymentChannels()[*chosen].id : ""), std::string(c.channel));
    }
    for (const char* reply : {"充值成功 ", "未支付|充值成功", "", "充值成功\r\n"}) QVERIFY2(!IsPaidReply(reply), reply);
    QVERIFY(IsPaidReply("充值成功"));

    // An empty order reply: the channel is down only when the server
    // answered; an HTTP error status counts as a failure on the network.
    struct Empty {
      RequestFailure failure;
      int status;
      std::string message;
    } empties[] = {
        {{FailureKind::kNone, ""}, 200, payment_text::kChannelDown},
        {{FailureKind::kNone, ""}, 204, payment_text::kChannelDown},
        {{FailureKind::kNone, ""}, 500, "网络连接失败：服务器返回错误 HTTP 500"},
        {{FailureKind::kRefused, "Connection refused"}, 0, "网络连接失败：服务器拒绝连接"},
        {{FailureKind::kResolve, "Could not resolve host"}, 0, "网络连接失败：无法解析服务器地址"},
    };
    for (const Empty& e : empties) QCOMPARE(EmptyOrderMessage(e.failure, e.status), e.message);
  }

  // A QR order the simulator marks paid: the picture box shows a code that
  // zbar reads back as the order reply, the button is free again during the
  // polls, then "充值成功", the picture cleared and the balance refreshed.
  void qrOrderPaid() {
    Hall h;
    const double before = sim_->Balance("demo001");
    h.Choose(0);
    h.Submit("20");
    QCOMPARE(h.Submit(), std::string("获取二维码中 off"));
    QVERIFY(h.WaitPicture());
    const std::string order = NewestOrder();
    QCOMPARE(h.Decoded(), "weixin://wxpay/bizpayurl?pr=" + order);
    QVERIFY(QTest::qWaitFor([&] { return h.Submit() == "提交订单 on"; }, 20000));

    const auto made = Requests("sc");
    QCOMPARE(made.size(), size_t(1));
    QCOMPARE(made[0].query.at("channel_id"), std::string("1010"));
    QCOMPARE(made[0].query.at("j"), std::string("20"));
    QVERIFY2(!Contains(made[0].path, "password"), made[0].path.c_str());
    QVERIFY(QTest::qWaitFor([&] { return !Requests("cx").empty(); }, 20000));
    QVERIFY2(!Contains(Requests("cx")[0].path, "password"), Requests("cx")[0].path.c_str());
    QCOMPARE(h.w.frame.status.CellText(3), std::string(""));

    QVERIFY(sim_->MarkOrderPaid(order));
    QVERIFY(h.WaitIdle());
    QCOMPARE(Join(boxes_.Take()), std::string("充值成功/0"));
    QVERIFY(!h.page.paymentCode.HasPicture());
    QCOMPARE(h.refreshes->load(), 1);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", before + 20);
    QCOMPARE(h.w.frame.status.CellText(3), std::string(expected));
    QCOMPARE(browser_.Count(), size_t(0));
  }

  // A web-page order: the browser is given a loopback address with a
  // 128-bit random path and loads from it the reply inside the page's HTML;
  // any other path there is 404. The link in the page pays the order; once
  // the order has ended the address answers no more, and no file of the page
  // was written anywhere.
  void webPageOrderPaidThroughItsLink() {
    Hall h;
    h.Choose(3);  // 支付宝网页跳转支付
    h.Submit("30");
    QVERIFY(QTest::qWaitFor([&] { return browser_.Loaded() == 1; }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return h.Submit() == "提交订单 on"; }, 20000));
    const std::string order = NewestOrder();
    QCOMPARE(Requests("sc").at(0).query.at("channel_id"), std::string("58"));
    const std::string url = browser_.urls[0], content = browser_.pages[0];
    QVERIFY2(QRegularExpression("^http://127\\.0\\.0\\.1:\\d+/[0-9a-f]{32}$").match(QString::fromStdString(url)).hasMatch(),
             url.c_str());
    QCOMPARE(browser_.otherPathStatus[0], 404);
    const std::string body = TextBetween(content, "<body>", "</body>");
    QCOMPARE(content, PaymentPageHtml(body));
    QVERIFY2(Contains(body, "岚汐短信验证码平台 - 支付宝充值") && Contains(body, "订单号：" + order), body.c_str());
    QVERIFY(!h.page.paymentCode.HasPicture());
    QVERIFY2(PageFiles().empty(), Join(PageFiles()).c_str());

    const std::string link = TextBetween(body, "href=#引号", "#引号");
    QVERIFY2(Contains(protocol::Request(link, 3000), "支付成功"), link.c_str());
    QVERIFY(h.WaitIdle());
    QCOMPARE(Join(boxes_.Take()), std::string("充值成功/0"));
    QCOMPARE(BrowserGet(url).first, 0);  // the order's page is closed
    QVERIFY(QTest::qWaitFor([&] { return h.refreshes->load() == 1; }, 20000));
  }

  // When no browser can be started the message names the page's address,
  // and the address serves the page while the order runs, so the user can
  // open it by hand; a second order gets an address of its own.
  void webPageWhenNoBrowserStarts() {
    Hall h;
    browser_.starts = false;
    h.Choose(2);  // 微信网页跳转支付
    h.Submit("20");
    QVERIFY(QTest::qWaitFor([&] { return boxes_.Count() == 1; }, 20000));
    const std::string url = browser_.urls.at(0);
    QCOMPARE(Join(boxes_.Take()), std::string(payment_text::kNoBrowser) + url + "/0");
    QVERIFY(QTest::qWaitFor([&] { return h.Submit() == "提交订单 on"; }, 20000));
    const auto [status, page] = BrowserGet(url);
    QCOMPARE(status, 200);
    QVERIFY2(Contains(page, "订单号：" + NewestOrder()), page.c_str());
    QCOMPARE(Requests("sc").at(0).query.at("channel_id"), std::string("167"));

    h.Submit("20");
    QVERIFY(QTest::qWaitFor([&] { return boxes_.Count() == 1; }, 20000));
    const std::string second = browser_.urls.at(1);
    QVERIFY2(second != url, second.c_str());
    QCOMPARE(BrowserGet(url).first, 0);  // the replaced order's page is closed
    QCOMPARE(BrowserGet(second).first, 200);
    h.Close();
    QCOMPARE(BrowserGet(second).first, 0);
    QVERIFY(h.WaitIdle());
    QCOMPARE(Join(boxes_.Take()), std::string(payment_text::kNoBrowser) + second + "/0");
  }

  // Orders refused before anything is shown: the message, the button free
  // again, no picture, no page file, and what reached the pay service.
  void refusals() {
    struct Case {
      const char* name;
      const char* amount;
      int label;  // -1: no channel chosen yet
      std::function<void()> setUp;
      std::string message;  // the message box (prefix for the QR failure)
      size_t orders;        // "sc" requests sent
    };
    const std::string tooLow = std::string(payment_text::kAmountTooLow) + "/0";
    const Case cases[] = {
        {"no channel", "20", -1, nullptr, std::string(payment_text::kNoChannel) + "/0", 0},
        {"19", "19", 0, nullptr, tooLow, 0},
        {"letters", "abc", 0, nullptr, tooLow, 0},
        {"empty", "", 1, nullptr, tooLow, 0},
        {"negative", "-5", 0, nullptr, tooLow, 0},
        {"19.99", "19.99", 2, nullptr, tooLow, 0},
        {"channel down", "20", 0, [this] { sim_->SetChannelDown("1010", true); },
         std::string(payment_text::kChannelDown) + "/0", 1},
        // An order request that failed on the network says so; only a
        // server that answered with nothing means the channel is down.
        {"pay service down", "20", 3, [this] { sim_->SetServiceDown("pay", true); },
         "网络连接失败：服务器拒绝连接/0", 0},
        {"pay service silent", "20", 0,
         [this] {
           Timings().pageFetchMs = 300;
           sim_->SetServiceDelayMs("pay", 5000);
         },
         "网络连接失败：连接超时/0", 1},
        {"reply too long for a QR code", "20", 1, [this] { sim_->SetOrderReply(std::string(5000, 'x')); },
         payment_text::kNoQrCode, 1},
        {"reply of blanks only", "20", 1, [this] { sim_->SetOrderReply("   "); }, payment_text::kNoQrCode, 1},
    };
    Hall h;
    for (const Case& c : cases) {
      sim_->Reset();
      sim_->SetServiceDown("pay", false);
      Timings().pageFetchMs = defaults_.pageFetchMs;
      if (c.setUp) c.setUp();
      if (c.label >= 0) h.Choose(c.label);
      h.Submit(c.amount);
      QVERIFY2(h.WaitIdle(), c.name);
      QVERIFY2(QTest::qWaitFor([&] { return boxes_.Count() > 0; }, 5000), c.name);
      const auto texts = boxes_.Take();
      QVERIFY2(texts.size() == 1 && StartsWith(texts[0], c.message), (c.name + (": " + Join(texts))).c_str());
      QVERIFY2(h.Submit() == "提交订单 on", (c.name + (": " + h.Submit())).c_str());
      QVERIFY2(!h.page.paymentCode.HasPicture(), c.name);
      QVERIFY2(PageFiles().empty(), c.name);
      QVERIFY2(Requests("sc").size() == c.orders, c.name);
      QVERIFY2(Requests("cx").empty(), c.name);
      QCOMPARE(browser_.Count(), size_t(0));
    }
    sim_->SetServiceDown("pay", false);
    sim_->Reset();
  }

  // Amounts that pass by their integer part are sent exactly as typed.
  void acceptedAmountsAreSentAsTyped() {
    Hall h;
    h.Choose(1);
    for (const char* amount : {"20", "20.5", " 20", "99999999999999999999"}) {
      sim_->ClearRequestLog();
      h.Submit(amount);
      QVERIFY2(h.WaitPicture(), amount);
      const auto made = Requests("sc");
      QVERIFY2(made.size() == 1 && made[0].query.at("j") == amount, amount);
      QVERIFY2(StartsWith(h.Decoded(), "https://qr.alipay.com/"), h.Decoded().c_str());
      h.Close();
      QVERIFY(!h.page.paymentCode.HasPicture());
      QVERIFY(h.WaitIdle());
      QCOMPARE(Join(boxes_.Take()), std::string());
    }
  }

  // A reply with script tags on a QR channel is only text in the code: it
  // is drawn, never written to a page or opened.
  void markupReplyOnQrChannelIsEncodedAsText() {
    const std::string markup = "<script>alert('x')</script><a href=\"http://evil.example/\">pay</a>";
    sim_->SetOrderReply(markup);
    Hall h;
    h.Choose(1);
    h.Submit("25");
    QVERIFY(h.WaitPicture());
    QCOMPARE(h.Decoded(), markup);
    QVERIFY(sim_->MarkOrderPaid(NewestOrder()));
    QVERIFY(h.WaitIdle());
    QCOMPARE(Join(boxes_.Take()), std::string("充值成功/0"));
    QCOMPARE(browser_.Count(), size_t(0));
  }

  // No payment within the polls: exactly the table's number of result
  // requests, then "没有充值成功" with the picture cleared; with the pay
  // service gone during the polls each failed request counts as one poll.
  void unpaidAfterTheLastPoll() {
    struct Case {
      const char* name;
      bool serviceDown;
    } cases[] = {{"pay service up", false}, {"pay service down during the polls", true}};
    for (const Case& c : cases) {
      sim_->Reset();
      Timings().paymentPolls = 30;
      Timings().paymentPollMs = c.serviceDown ? 50 : 5;
      Timings().paymentQrWaitMs = c.serviceDown ? 300 : 1;
      Hall h;
      h.Choose(0);
      h.Submit("20");
      QVERIFY2(h.WaitPicture(), c.name);
      if (c.serviceDown) sim_->SetServiceDown("pay", true);
      QVERIFY2(h.WaitIdle(), c.name);
      QCOMPARE(Join(boxes_.Take()), std::string("没有充值成功/0"));
      QVERIFY2(!h.page.paymentCode.HasPicture(), c.name);
      QCOMPARE(h.refreshes->load(), 0);
      const size_t polls = Requests("cx").size();
      if (c.serviceDown)
        QVERIFY2(polls < 30, ("the service saw " + std::to_string(polls) + " polls").c_str());
      else
        QCOMPARE(polls, size_t(30));
      sim_->SetServiceDown("pay", false);
    }
  }

  // "关闭订单" during the polls: the picture goes at once, the worker ends,
  // and nothing is shown later even when the order gets paid; a web order's
  // page file goes with it.
  void closeDuringPolling() {
    for (int label : {0, 2}) {
      sim_->Reset();
      Hall h;
      h.Choose(label);
      h.Submit("20");
      QVERIFY(QTest::qWaitFor([&] { return h.Submit() == "提交订单 on" && !Requests("cx").empty(); }, 20000));
      h.Close();
      QVERIFY(!h.page.paymentCode.HasPicture());
      QCOMPARE(h.page.pageNote.Text(), std::string(payment_text::kOrderClosed));
      if (label == 2) QCOMPARE(BrowserGet(browser_.urls.at(0)).first, 0);  // the page is closed with the order
      QVERIFY(sim_->MarkOrderPaid(NewestOrder()));
      QVERIFY(h.WaitIdle());
      QTest::qWait(50);  // anything the worker had posted has run by now
      QCOMPARE(Join(boxes_.Take()), std::string());
      QCOMPARE(h.refreshes->load(), 0);
      QCOMPARE(h.Submit(), std::string("提交订单 on"));
      // The next order clears the note; closing when nothing runs says so.
      h.Choose(1);
      h.Submit("20");
      QCOMPARE(h.page.pageNote.Text(), std::string());
      QVERIFY(h.WaitPicture());
      h.Close();
      QCOMPARE(h.page.pageNote.Text(), std::string(payment_text::kOrderClosed));
      h.Close();
      QCOMPARE(h.page.pageNote.Text(), std::string(payment_text::kNoOrder));
      QVERIFY(h.WaitIdle());
      QCOMPARE(Join(boxes_.Take()), std::string());
    }
  }

  // A payment a worker has read is always announced, with the balance read
  // again, even when before the window got to show the result the order was
  // closed, or a newer order was presented (its code stays on screen). The
  // GUI thread handles no events while the worker reads the payment, so the
  // result waits in the queue behind what the case does. (Which of two
  // workers' steps the window runs first cannot be chosen from outside, so
  // the newer order is presented through the page's own step.)
  void paymentReadIsAlwaysAnnounced() {
    const QrResult newerCode = CreateQrBmp("newer order", "L", 300, 300);
    QVERIFY(newerCode.ok);
    struct Case {
      const char* name;
      bool newerOrder;  // else 关闭订单
    } cases[] = {{"closed", false}, {"newer order presented", true}};
    for (const Case& c : cases) {
      sim_->Reset();
      Hall h;
      h.Choose(0);
      h.Submit("20");
      QVERIFY2(QTest::qWaitFor([&] { return h.Submit() == "提交订单 on" && !Requests("cx").empty(); }, 20000),
               c.name);
      QVERIFY(sim_->MarkOrderPaid(NewestOrder()));
      for (int waited = 0; h.w.Threads().Running() != 0 && waited < 20000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      QVERIFY2(h.w.Threads().Running() == 0, c.name);

      std::shared_ptr<PaymentOrder> newer;
      if (c.newerOrder) {
        newer = h.desk->BeginOrder();
        h.desk->Present(newer, newerCode.bmp);
      } else {
        h.page.closeOrder.Click();
      }
      QVERIFY2(QTest::qWaitFor([&] { return boxes_.Count() == 1 && h.refreshes->load() == 1; }, 20000), c.name);
      QCOMPARE(Join(boxes_.Take()), std::string("充值成功/0"));
      char expected[32];
      std::snprintf(expected, sizeof expected, "%.2f", sim_->Balance("demo001"));
      QCOMPARE(h.w.frame.status.CellText(3), std::string(expected));
      if (c.newerOrder) {
        QCOMPARE(h.Decoded(), std::string("newer order"));
        QVERIFY(h.desk->OnScreen() == newer);
        h.desk->Close();
      }
      QVERIFY2(!h.page.paymentCode.HasPicture(), c.name);
    }
  }

  // "关闭订单" while the order is still being made: the worker shows
  // nothing, and the button it had disabled is free again at once.
  void closeWhileTheOrderIsMade() {
    Hall h;
    sim_->SetServiceDelayMs("pay", 500);
    h.Choose(0);
    h.Submit("20");
    QCOMPARE(h.Submit(), std::string("获取二维码中 off"));
    h.Close();
    QCOMPARE(h.Submit(), std::string("提交订单 on"));
    QVERIFY(h.WaitIdle());
    QTest::qWait(50);
    sim_->SetServiceDelayMs("pay", 0);
    QCOMPARE(Join(boxes_.Take()), std::string());
    QVERIFY(!h.page.paymentCode.HasPicture());
    QCOMPARE(Requests("cx").size(), size_t(0));
  }

  // Two live orders. A newer order that is presented replaces the older one,
  // which ends quietly; one payment gives one "充值成功".
  void newerPresentedOrderReplacesTheOlder() {
    Hall h;
    h.Choose(0);
    h.Submit("20");
    QVERIFY(QTest::qWaitFor([&] { return h.page.paymentCode.HasPicture() && h.Submit() == "提交订单 on"; }, 20000));
    h.Choose(3);
    h.Submit("40");
    QVERIFY(QTest::qWaitFor([&] { return browser_.Count() == 1; }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return h.w.Threads().Running() == 1; }, 20000));  // the older one ended
    QVERIFY(!h.page.paymentCode.HasPicture());
    QVERIFY(sim_->MarkOrderPaid(NewestOrder()));
    QVERIFY(QTest::qWaitFor([&] { return h.refreshes->load() == 1; }, 20000));
    QVERIFY(h.WaitIdle());
    QTest::qWait(50);
    QCOMPARE(Join(boxes_.Take()), std::string("充值成功/0"));
    QCOMPARE(h.refreshes->load(), 1);
  }

  // A newer order refused before it showed anything leaves the older one on
  // screen; "关闭订单" then closes that one, the order the user sees.
  void olderOrderStaysWhenTheNewerIsRefused() {
    Hall h;
    h.Choose(1);
    h.Submit("20");
    QVERIFY(QTest::qWaitFor([&] { return h.page.paymentCode.HasPicture() && h.Submit() == "提交订单 on"; }, 20000));
    const std::string shown = h.Decoded();
    h.Submit("19");
    QVERIFY(QTest::qWaitFor([&] { return boxes_.Count() == 1; }, 20000));
    QCOMPARE(Join(boxes_.Take()), std::string(payment_text::kAmountTooLow) + "/0");
    QCOMPARE(h.Decoded(), shown);
    QVERIFY(QTest::qWaitFor([&] { return h.w.Threads().Running() == 1; }, 20000));
    h.Close();
    QVERIFY(!h.page.paymentCode.HasPicture());
    QVERIFY(h.WaitIdle());
    QTest::qWait(50);
    QCOMPARE(Join(boxes_.Take()), std::string());
  }

  // One order per click: two presses 80 ms apart make one order, whether
  // the pay service answers at once (the order is presented and the button
  // free again before the second press) or slowly.
  void doublePressMakesOneOrder() {
    // A desktop interval of at least a second, so that a loaded machine
    // cannot stretch the 80 ms between the presses past it.
    const int interval = std::max(doubleClickMs_, 1000);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval);
    for (const int delayMs : {0, 300}) {
      sim_->Reset();
      sim_->SetServiceDelayMs("pay", delayMs);
      Hall h;
      const size_t before = sim_->Orders().size();
      h.Choose(1);
      h.page.amount.SetText("20");
      h.Press();
      QTest::qWait(80);
      h.Press();
      QVERIFY(h.WaitPicture());
      QVERIFY(QTest::qWaitFor([&] { return h.Submit() == "提交订单 on"; }, 20000));
      QTest::qWait(interval + 100);
      QVERIFY2(Requests("sc").size() == 1, std::to_string(Requests("sc").size()).c_str());
      QCOMPARE(sim_->Orders().size(), before + 1);
      h.Close();
      QVERIFY(h.WaitIdle());
      QCOMPARE(Join(boxes_.Take()), std::string());
    }
  }

  // The interval is the desktop's: with a long one, a second press after the
  // order was presented is still ignored and leaves the button free; with a
  // short one, the next press makes the next order.
  void doublePressFollowsTheDesktopInterval() {
    Hall h;
    h.Choose(1);
    h.page.amount.SetText("20");
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000);
    h.Press();
    QVERIFY(h.WaitPicture());
    QVERIFY(QTest::qWaitFor([&] { return h.Submit() == "提交订单 on"; }, 20000));
    h.Press();
    QCOMPARE(h.Submit(), std::string("提交订单 on"));
    QTest::qWait(100);
    QCOMPARE(Requests("sc").size(), size_t(1));

    QGuiApplication::styleHints()->setMouseDoubleClickInterval(1);
    QTest::qWait(20);
    h.Press();
    QVERIFY(QTest::qWaitFor([&] { return Requests("sc").size() == 2; }, 20000));
    h.Close();
    QVERIFY(h.WaitIdle());
    QCOMPARE(Join(boxes_.Take()), std::string());
  }

  // The hall goes within a second while a worker waits for a pay service
  // that does not answer, whether in the order request or in a result poll:
  // stopping the worker aborts its request.
  void hallEndsAtOnceDuringSlowRequests() {
    struct Case {
      const char* name;
      int label;
      bool presentFirst;  // the order is made before the service goes slow
    } cases[] = {{"order request", 0, false}, {"result poll, QR order", 1, true}, {"result poll, web order", 3, true}};
    for (const Case& c : cases) {
      sim_->Reset();
      Timings().pageFetchMs = 60000;
      Timings().inetPageFetchMs = 60000;
      auto h = std::make_unique<Hall>();
      h->Choose(c.label);
      if (!c.presentFirst) sim_->SetServiceDelayMs("pay", 60000);
      h->Submit("20");
      if (c.presentFirst) {
        QVERIFY2(QTest::qWaitFor([&] { return h->Submit() == "提交订单 on"; }, 20000), c.name);
        sim_->SetServiceDelayMs("pay", 60000);
        sim_->ClearRequestLog();
      }
      QVERIFY2(QTest::qWaitFor([&] { return sim_->MostInFlight("pay") >= 1; }, 20000), c.name);
      QTest::qWait(100);  // well inside the request
      QElapsedTimer gone;
      gone.start();
      h.reset();
      const qint64 ms = gone.elapsed();
      sim_->SetServiceDelayMs("pay", 0);
      // The hall must go within a second; the bound leaves room for a loaded
      // machine and is still far below the 60 s a waiting request would take.
      QVERIFY2(ms < 3000, (std::string(c.name) + ": " + std::to_string(ms) + " ms").c_str());
      QCOMPARE(Join(boxes_.Take()), std::string());
    }
  }
};

QTEST_MAIN(RechargeTest)
#include "recharge_test.moc"
