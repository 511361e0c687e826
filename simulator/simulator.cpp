/*
 * Runs the platform simulator as a set of loopback HTTP listeners, one per service group, plus a
 * MailSink, all over one shared Platform. Each request reaches Serve through the pre-routing hook.
 * The web and segment listeners answer fixed files; the others parse an API target, check that its
 * endpoint belongs to the listener, log it, hold it for the group's delay and pass it to
 * Platform::Handle, and the reply is converted to GBK. The control mutex serializes Start, Stop,
 * the reopening done by Reset, and SetServiceDown. The data mutex guards the log, the delays, the
 * in-flight counts and the update-package state, which setters may change while requests are
 * running.
 */
#include "simulator.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "assets.h"
#include "core/gbk.h"
#include "mail_sink.h"
#include "platform.h"
#include "request_path.h"

namespace lanxi::sim {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kGbkText = "text/html; charset=gbk";

// Describes one listener to open: the groups it answers, the port used when fixed ports are
// requested, and whether it speaks TLS.
struct ListenerPlan {
  std::vector<std::string> groups;
  int fixedPort;
  bool tls;
};

// Rebuilds the request line and headers for the log. The body and the blank line that ends the
// headers are left out.
std::string RawRequest(const httplib::Request& req) {
  std::string raw = req.method + " " + req.target + " " + req.version + "\r\n";
  for (const auto& [k, v] : req.headers) raw += k + ": " + v + "\r\n";
  return raw;
}

// Built once on first use and shared by all later requests. Index 0 is /syrp.jpg, and indexes 1 to
// 3 are /syrp1.jpg to /syrp3.jpg.
const std::vector<std::string>& BannerPictures() {
  static const std::vector<std::string> pictures = {MakeBannerJpeg(0), MakeBannerJpeg(1), MakeBannerJpeg(2),
                                                    MakeBannerJpeg(3)};
  return pictures;
}


// Keeps at most 20 digits of tel, so "138-0013-8000" becomes "13800138000" and mts is its first 7
// digits, "1380013". An empty province gives the short reply with an empty mts.
std::string SegmentReply(const std::string& tel, const std::string& province) {
  std::string digits;
  for (char c : tel)
    if (c >= '0' && c <= '9' && digits.size() < 20) digits += c;
  if (province.empty()) return "__GetZoneResult_ = {\n    mts:'',\n    telString:'" + digits + "'\n}\n";
  static const char* const carriers[] = {"", "中国移动", "中国联通", "中国电信"};
  int op = OperatorOfNumber(digits);
  std::string cat = carriers[op];
  // Each carrier name is four three-byte UTF-8 characters, so substr(6) drops "中国". The carrier
  // therefore becomes the province followed by "移动", "联通" or "电信"; the empty name stays empty.
  return "__GetZoneResult_ = {\n    mts:'" + digits.substr(0, 7) + "',\n    province:'" + province +
         "',\n    catName:'" + cat + "',\n    telString:'" + digits +
         "',\n\tareaVid:'30517',\n\tispVid:'3236139',\n\tcarrier:'" + province + cat.substr(cat.size() >= 6 ? 6 : 0) +
         "'\n}\n";
}

// The developer page served as /api.html. It is held in UTF-8 here and converted to GBK when sent,
// which matches its meta charset.
const char* kApiPage =
    "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>岚汐短信验证码平台 - 开发者文档</title></head><body>"
    "<h1>岚汐短信验证码平台 开发者文档</h1>"
    "<p>所有接口均为 HTTP GET，参数直接跟在接口名后的斜杠之后，以 &amp; 分隔，返回 GBK 编码的纯文本。</p>"
    "<h2>取号</h2><pre>/GetPhone/"
    "username=账号&amp;password=密码&amp;id=项目ID&amp;operator=&amp;region=&amp;card=&amp;loop=</pre>"
    "<p>成功返回 1|手机号码，失败返回 0|原因。</p>"
    "<h2>取短信</h2><pre>/GetMessage/username=账号&amp;password=密码&amp;id=项目ID&amp;phone=手机号码</pre>"
    "<p>收到返回 1|手机号码|短信内容，未收到返回 0|手机号码|还没有收到短信。</p>"
    "<h2>释放与拉黑</h2><pre>/LetOut/username=账号&amp;password=密码&amp;id=项目ID&amp;phone=手机号码\n"
    "/Defriend/username=账号&amp;password=密码&amp;id=项目ID&amp;phone=手机号码</pre>"
    "<h2>余额</h2><pre>/Dalance/username=账号&amp;password=密码</pre>"
    "</body></html>";

}  // namespace

struct Simulator::Impl {
  // A listener stays in the list after SetServiceDown. down marks it as closed, and port is kept
  // so it can be reopened on the same port.
  struct Listener {
    ListenerPlan plan;
    int port = 0;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    bool down = false;
  };

  // options is declared before platform and so is initialized first. This makes its fields ready
  // for the Platform constructor even though it was moved from o.
  explicit Impl(Options o)
      : options(std::move(o)),
        platform(options.seed, options.smsDelayMs, options.cipherKeyText, options.autoPayMs,
                 options.newAccountBalance) {
    mail.SetRequireTls(options.mailRequireTls);
  }

  Options options;
  Platform platform;
  MailSink mail;
  std::mutex control;  // Start, Stop and the service switches
  std::vector<std::unique_ptr<Listener>> listeners;
  // Stop sets stopping before closing the listeners. This lets Delay and stalled downloads return
  // so their threads can be joined.
  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};

  mutable std::mutex mutex;  // guards what follows
  std::vector<LoggedRequest> log;
  std::map<std::string, int> delays;
  std::map<std::string, int> inFlight, mostInFlight;  // requests being served, per group
  std::string version = "6.6";
  std::string package;  // SetUpdatePackage: served as it is
  bool packageSet = false;
  // Otherwise the package holds these files and the version entry naming
  // the announced version; built when first asked for after a change.
  std::vector<std::pair<std::string, std::string>> packageFiles = DefaultUpdateFiles();
  // The cached zip and the version it was built for. A new version causes a rebuild, and
  // SetUpdateExecutable clears the cache.
  std::string builtPackage, builtFor;
  std::string versionFile;  // non-empty: served as "/ys.txt" as it is
  PackageFault packageFault = PackageFault::None;
  SignatureMode signatureMode = SignatureMode::Good;

  std::string CurrentPackage() {
    std::lock_guard lock(mutex);
    return CurrentPackageLocked();
  }
  // The caller holds mutex. A package from SetUpdatePackage wins. Otherwise the zip is the package
  // files plus a VERSION entry, rebuilt only after the version changed or the cache was cleared.
  std::string CurrentPackageLocked() {
    if (packageSet) return package;
    if (builtPackage.empty() || builtFor != version) {
      auto files = packageFiles;
      files.emplace_back("VERSION", version + "\n");
      builtPackage = MakeZip(files);
      builtFor = version;
    }
    return builtPackage;
  }

  // Read on each poll of a stalled download, so either SetPackageFault or Stop releases it.
  bool Stalling() {
    std::lock_guard lock(mutex);
    return packageFault == PackageFault::Stall && !stopping;
  }

  void ServePackage(httplib::Response& res) {
    std::string zip = CurrentPackage();
    PackageFault fault;
    {
      std::lock_guard lock(mutex);
      fault = packageFault;
    }
    // Corrupt flips bit 0x20 of the middle byte, for example byte 500 of a 1000-byte zip. The
    // length stays the same, so only a content check notices the change.
    if (fault == PackageFault::Corrupt && !zip.empty()) zip[zip.size() / 2] ^= 0x20;
    if (fault != PackageFault::Stall && fault != PackageFault::Cut) {
      res.set_content(zip, "application/zip");
      return;
    }
    // Stall and Cut announce the full length but send only the first half. The body is held
    // through a shared_ptr because the provider runs after this call returns.
    auto body = std::make_shared<std::string>(std::move(zip));
    const size_t half = body->size() / 2;
    res.set_content_provider(body->size(), "application/zip",
                             [this, body, half, fault](size_t offset, size_t, httplib::DataSink& sink) {
                               // For a 1000-byte zip, half is 500. The first call writes bytes 0
                               // to 499, and the call at offset 500 ends the transfer.
                               if (offset < half) {
                                 sink.write(body->data() + offset, half - offset);
                                 return true;
                               }
                               // Cut: end the connection short of the announced length.
                               // Stall: say nothing more until told otherwise.
                               while (fault == PackageFault::Stall && Stalling())
                                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
                               // fault was fixed when the request arrived, while Stalling reads
                               // the current setting. Clearing the fault or calling Stop ends the
                               // wait, but this download still stops short.
                               return false;
                             });
  }

  // Returns the first listener whose groups contain group, or null. With fixed ports, message and
  // withdraw share one listener.
  Listener* ListenerOf(const std::string& group) {
    for (auto& l : listeners)
      if (std::find(l->plan.groups.begin(), l->plan.groups.end(), group) != l->plan.groups.end()) return l.get();
    return nullptr;
  }

  // Returns 0 when no listener serves the group, as happens before Start or after Stop.
  int PortOf(const std::string& group) const {
    for (auto& l : listeners)
      if (std::find(l->plan.groups.begin(), l->plan.groups.end(), group) != l->plan.groups.end()) return l->port;
    return 0;
  }

  void Log(LoggedRequest r) {
    std::lock_guard lock(mutex);
    log.push_back(std::move(r));
  }

  // Holds a request for the group's delay. The delay is read again while
  // waiting, so lowering it (or Reset) lets requests already held go on.
  void Delay(const std::string& group) {
    // start stays fixed, so a raised delay is counted from the request's arrival and not from the
    // moment it changed.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      int ms;
      {
        std::lock_guard lock(mutex);
        auto it = delays.find(group);
        ms = it == delays.end() ? 0 : it->second;
      }
      // A delay of 0 or less returns on the first check. Otherwise each sleep lasts at most 20 ms,
      // so a new delay or Stop is seen quickly.
      if (stopping || std::chrono::steady_clock::now() >= start + std::chrono::milliseconds(ms)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
    }
  }

  httplib::Server::HandlerResponse Serve(const Listener& l, const httplib::Request& req, httplib::Response& res) {
    // The listener's first group decides which handler runs.
    const std::string& first = l.plan.groups.front();
    if (first == "web") return ServeWeb(req, res);
    if (first == "segment") return ServeSegment(req, res);
    ParsedTarget t = ParseApiTarget(req.target);
    std::string group = GroupOfEndpoint(t.endpoint);
    // The endpoint's group must be one this listener serves. An endpoint sent to the wrong port is
    // logged under the listener's first group and gets a 404.
    bool served =
        t.ok && !group.empty() && std::find(l.plan.groups.begin(), l.plan.groups.end(), group) != l.plan.groups.end();
    Log({served ? group : first, req.target, t.endpoint, t.query, RawRequest(req)});
    // On the pay listener, the part of the target after its first five characters, as in
    // "/pay/<id>", is read as an order id, decoded and marked paid.
    if (!served && first == "pay" && t.endpoint == "pay" && req.target.size() > 5) {
      // The link of a payment web page: pays the order.
      std::string id = DecodeValue(req.target.substr(5));
      bool ok = platform.MarkOrderPaid(id);
      res.set_content(gbk::FromUtf8(std::string("<!DOCTYPE html><html><head><meta charset=\"gbk\"></head><body><h2>") +
                                    (ok ? "支付成功" : "订单不存在") + "</h2></body></html>"),
                      kGbkText);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!served) {
      res.status = 404;
      res.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Counts the request as in flight for its group while Delay and Handle run, and records the
    // peak in mostInFlight. The destructor lowers the count on every return path, exceptions
    // included.
    struct Serving {
      Impl& impl;
      const std::string& group;
      Serving(Impl& i, const std::string& g) : impl(i), group(g) {
        std::lock_guard lock(impl.mutex);
        int& n = ++impl.inFlight[group];
        impl.mostInFlight[group] = std::max(impl.mostInFlight[group], n);
      }
      ~Serving() {
        std::lock_guard lock(impl.mutex);
        --impl.inFlight[group];
      }
    } serving(*this, group);
    Delay(group);
    // Platform replies may include a pay link, so they are given the current address of the pay
    // listener.
    std::string payBase = std::string(kLoopback) + ":" + std::to_string(PortOf("pay"));
    res.set_content(gbk::FromUtf8(platform.Handle(t.endpoint, t.query, payBase)), kGbkText);
    return httplib::Server::HandlerResponse::Handled;
  }

  httplib::Server::HandlerResponse ServeWeb(const httplib::Request& req, httplib::Response& res) {
    ParsedTarget t = ParseFileTarget(req.target);
    // Every web request is logged and delayed before its path is checked, so unknown paths are
    // counted too.
    Log({"web", req.target, t.endpoint, t.query, RawRequest(req)});
    Delay("web");
    const std::string& p = t.path;
    if (p == "/ys.txt") {
      std::string v;
      {
        std::lock_guard lock(mutex);
        v = version;
      }
      std::string file;
      {
        std::lock_guard lock(mutex);
        file = versionFile;
      }
      // Without SetVersionFile, the body ends with "版本号:" and the announced version, converted to
      // GBK.
      if (file.empty()) file = gbk::FromUtf8("岚汐短信验证码平台\r\n更新内容：修复已知问题，提升取码速度。\r\n版本号:" + v);
      res.set_content(file, "text/plain");
    } else if (p == "/syrp.jpg" || p == "/syrp1.jpg" || p == "/syrp2.jpg" || p == "/syrp3.jpg") {
      // In "/syrp1.jpg" the character at index 5 is '1', which selects picture 1. "/syrp.jpg" has
      // '.' there and is mapped to 0 separately.
      int k = p == "/syrp.jpg" ? 0 : p[5] - '0';
      res.set_content(BannerPictures()[k], "image/jpeg");
    } else if (p == "/岚汐客户端.zip") {
      ServePackage(res);
    } else if (p == "/岚汐客户端.zip.sig") {
      SignatureMode mode;
      {
        std::lock_guard lock(mutex);
        mode = signatureMode;
      }
      if (mode == SignatureMode::Missing) {
        res.status = 404;
        res.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
      } else {
        // The signature covers the package as built, before ServePackage flips a byte for Corrupt,
        // so a corrupted download fails the check. OtherKey signs with key 1 instead of key 0.
        res.set_content(SignPackage(CurrentPackage(), mode == SignatureMode::OtherKey ? 1 : 0),
                        "application/octet-stream");
      }
    } else if (p == "/api.html") {
      res.set_content(gbk::FromUtf8(kApiPage), kGbkText);
    } else {
      res.status = 404;
      res.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
    }
    return httplib::Server::HandlerResponse::Handled;
  }

  httplib::Server::HandlerResponse ServeSegment(const httplib::Request& req, httplib::Response& res) {
    ParsedTarget t = ParseFileTarget(req.target);
    Log({"segment", req.target, t.endpoint, t.query, RawRequest(req)});
    Delay("segment");
    // Only this one segment page exists. tel comes from the query and its province from the
    // Platform.
    if (t.path != "/cc/json/mobile_tel_segment.htm") {
      res.status = 404;
      res.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
      return httplib::Server::HandlerResponse::Handled;
    }
    auto it = t.query.find("tel");
    std::string tel = it == t.query.end() ? std::string() : it->second;
    res.set_content(gbk::FromUtf8(SegmentReply(tel, platform.ProvinceOf(tel))), "text/html; charset=GBK");
    return httplib::Server::HandlerResponse::Handled;
  }

  std::unique_ptr<httplib::Server> MakeServer(Listener& l) {
    std::unique_ptr<httplib::Server> s;
    // A TLS listener uses the process TLS identity. A missing identity or an invalid server makes
    // Open fail.
    if (l.plan.tls) {
      const TlsIdentity& id = ProcessTlsIdentity();
      if (!id.ok) return nullptr;
      s = std::make_unique<httplib::SSLServer>(id.cert, id.key);
    } else {
      s = std::make_unique<httplib::Server>();
    }
    if (!s->is_valid()) return nullptr;
    // Each listener gets four worker threads and one request per connection. Reads time out after
    // 2 s, writes after 5 s, and a body may be at most 64 KiB.
    s->new_task_queue = [] { return new httplib::ThreadPool(4); };
    s->set_keep_alive_max_count(1);
    s->set_read_timeout(2, 0);
    s->set_write_timeout(5, 0);
    s->set_payload_max_length(64 * 1024);
    // Serve always returns Handled, so no routes are registered. l stays valid because listeners
    // are held by unique_ptr and Close resets the server before a Listener is removed.
    s->set_pre_routing_handler(
        [this, &l](const httplib::Request& req, httplib::Response& res) { return Serve(l, req, res); });
    // An exception thrown by a handler becomes a 500 response with a GBK busy message.
    s->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
      res.status = 500;
      res.set_content(gbk::FromUtf8("服务器繁忙，请稍后再试"), kGbkText);
    });
    return s;
  }

  bool Open(Listener& l, int port) {
    l.server = MakeServer(l);
    if (!l.server) return false;
    // Port 0 lets the system choose a free loopback port. The chosen port is kept in l.port, so a
    // later reopen uses the same one.
    if (port == 0) {
      port = l.server->bind_to_any_port(kLoopback);
      if (port <= 0) return false;
    } else if (!l.server->bind_to_port(kLoopback, port)) {
      return false;
    }
    l.port = port;
    httplib::Server* s = l.server.get();
    l.thread = std::thread([s] {
      // A peer that hangs up must not end the process: writes then fail with
      // EPIPE instead. The worker threads started from here inherit the mask.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      s->listen_after_bind();
    });
    // stop() only works on a running server: wait until it runs.
    for (int i = 0; i < 2000 && !s->is_running(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(500));
    return true;
  }

  // Stops the server, joins the listen thread and drops the server. The Listener and its port
  // remain for a later Open.
  void Close(Listener& l) {
    if (l.server) l.server->stop();
    if (l.thread.joinable()) l.thread.join();
    l.server.reset();
  }
};

Simulator::Simulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Stop closes the listeners and the mail sink if the caller did not.
Simulator::~Simulator() { Stop(); }

bool Simulator::Start() {
  std::lock_guard lock(impl_->control);
  // Calling Start while already running does nothing and reports success.
  if (impl_->running) return true;
  impl_->stopping = false;
  const bool fixed = impl_->options.fixedPorts;
  std::vector<ListenerPlan> plans = {{{"account"}, 82, false}, {{"project"}, 83, false},  {{"docking"}, 85, false},
                                     {{"phone"}, 81, false},   {{"release"}, 107, false}, {{"detail"}, 130, false},
                                     {{"pay"}, 16899, false},  {{"web"}, 80, false},      {{"segment"}, 443, true}};
  // With fixed ports, message and withdraw share port 38123 on one listener. Otherwise each gets
  // its own port chosen by the system.
  if (fixed) {
    plans.push_back({{"message", "withdraw"}, 38123, false});
  } else {
    plans.push_back({{"message"}, 38123, false});
    plans.push_back({{"withdraw"}, 38123, false});
  }
  bool ok = true;
  for (const auto& plan : plans) {
    auto l = std::make_unique<Impl::Listener>();
    l->plan = plan;
    // The listener joins the list before Open runs, so when Open fails, Stop closes this one along
    // with those already started.
    Impl::Listener& ref = *l;
    impl_->listeners.push_back(std::move(l));
    if (!impl_->Open(ref, fixed ? plan.fixedPort : 0)) {
      ok = false;
      break;
    }
  }
  const TlsIdentity& id = ProcessTlsIdentity();
  // Mail starts only if every listener opened. It gets TLS only when the process identity is
  // usable.
  if (ok) ok = impl_->mail.Start(fixed ? 587 : 0, id.ok ? &id : nullptr);
  // running is set even on failure, so the Stop below does not return early.
  impl_->running = true;
  if (!ok) {
    // Stop takes control itself and std::mutex is not recursive. The lock is therefore released
    // around the call and taken again for the lock_guard to release.
    impl_->control.unlock();
    Stop();
    impl_->control.lock();
  }
  return ok;
}

void Simulator::Stop() {
  std::lock_guard lock(impl_->control);
  if (!impl_->running) return;
  // Set before closing, so held requests and stalled downloads return and the join in Close can
  // finish.
  impl_->stopping = true;
  for (auto& l : impl_->listeners) impl_->Close(*l);
  impl_->listeners.clear();
  impl_->mail.Stop();
  impl_->running = false;
}

bool Simulator::Running() const { return impl_->running; }

std::string Simulator::ApiHost() const { return kLoopback; }

// Returns each port as a string; a group with no listener gives "0". With fixed ports, message and
// withdraw report the same port.
lanxi::PortTable Simulator::Ports() const {
  lanxi::PortTable t;
  auto p = [&](const char* g) { return std::to_string(impl_->PortOf(g)); };
  t.account = p("account");
  t.project = p("project");
  t.docking = p("docking");
  t.phone = p("phone");
  t.release = p("release");
  t.message = p("message");
  t.detail = p("detail");
  t.withdraw = p("withdraw");
  t.pay = p("pay");
  return t;
}

std::string Simulator::WebHost() const { return std::string(kLoopback) + ":" + std::to_string(impl_->PortOf("web")); }
std::string Simulator::SegmentHost() const {
  return std::string(kLoopback) + ":" + std::to_string(impl_->PortOf("segment"));
}
std::string Simulator::CaFile() const { return ProcessTlsIdentity().caFile; }
int Simulator::SmtpPort() const { return impl_->mail.Port(); }
std::vector<DemoAccount> Simulator::DemoAccounts() const { return impl_->platform.DemoAccounts(); }

// Reopens listeners taken down by SetServiceDown on their old ports, then returns the platform,
// mail and package state to its defaults. The SMS delay and cipher key from options are applied
// again after Platform::Reset.
void Simulator::Reset() {
  {
    std::lock_guard lock(impl_->control);
    if (impl_->running) {
      for (auto& l : impl_->listeners)
        if (l->down && impl_->Open(*l, l->port)) l->down = false;
      impl_->mail.SetDown(false);
    }
  }
  impl_->platform.Reset();
  impl_->platform.SetSmsDelayMs(impl_->options.smsDelayMs);
  impl_->platform.SetCipherKeyText(impl_->options.cipherKeyText);
  impl_->mail.Clear();
  impl_->mail.SetLogin("", "");
  impl_->mail.SetOfferTls(true);
  impl_->mail.SetGreetingDelayMs(0);
  std::lock_guard lock(impl_->mutex);
  impl_->log.clear();
  // inFlight is kept, because requests still being served lower it when they finish. Only the
  // recorded peaks are cleared.
  impl_->mostInFlight.clear();
  impl_->delays.clear();
  impl_->version = "6.6";
  impl_->packageSet = false;
  impl_->package.clear();
  impl_->packageFiles = DefaultUpdateFiles();
  impl_->builtPackage.clear();
  impl_->versionFile.clear();
  impl_->packageFault = PackageFault::None;
  impl_->signatureMode = SignatureMode::Good;
}

void Simulator::SetSmsDelayMs(int ms) { impl_->platform.SetSmsDelayMs(ms); }
bool Simulator::DeliverSmsNow(const std::string& phone) { return impl_->platform.DeliverSmsNow(phone); }
void Simulator::SetSmsText(const std::string& phone, const std::string& text) {
  impl_->platform.SetSmsText(phone, text);
}
std::string Simulator::LastSms(const std::string& phone) const { return impl_->platform.LastSms(phone); }
void Simulator::SetFinalStatus(const std::string& phone, const std::string& status) {
  impl_->platform.SetFinalStatus(phone, status);
}

// Changes the version that /ys.txt and the built package announce. The package is rebuilt the next
// time it is requested.
void Simulator::SetVersionText(const std::string& version) {
  std::lock_guard lock(impl_->mutex);
  impl_->version = version;
}

// This package is served as given until SetUpdateExecutable is called. Until then the version and
// package files do not affect it.
void Simulator::SetUpdatePackage(const std::string& bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->package = bytes;
  impl_->packageSet = true;
}

void Simulator::SetVersionFile(const std::string& bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->versionFile = bytes;
}

// Replaces the package contents with this single file. The VERSION entry is added when the package
// is built.
void Simulator::SetUpdateExecutable(const std::string& name, const std::string& bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->packageFiles = {{name, bytes}};
  impl_->packageSet = false;
  impl_->package.clear();
  impl_->builtPackage.clear();
}

void Simulator::SetPackageFault(PackageFault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->packageFault = fault;
}

void Simulator::SetSignatureMode(SignatureMode mode) {
  std::lock_guard lock(impl_->mutex);
  impl_->signatureMode = mode;
}

std::string Simulator::UpdatePublicKey() { return PackagePublicKeyHex(0); }
std::string Simulator::OtherUpdatePublicKey() { return PackagePublicKeyHex(1); }
std::string Simulator::SignUpdate(const std::string& bytes, int key) { return SignPackage(bytes, key); }

// Returns the package as built or set, without the fault that ServePackage applies.
std::string Simulator::UpdatePackage() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->CurrentPackageLocked();
}

bool Simulator::MarkOrderPaid(const std::string& orderId) { return impl_->platform.MarkOrderPaid(orderId); }
std::vector<OrderInfo> Simulator::Orders() const { return impl_->platform.Orders(); }
void Simulator::SetOrderReply(const std::string& reply) { impl_->platform.SetOrderReply(reply, true); }
void Simulator::ClearOrderReply() { impl_->platform.SetOrderReply({}, false); }
void Simulator::SetCaptchaNewestOnly(bool on) { impl_->platform.SetCaptchaNewestOnly(on); }

void Simulator::SetChannelDown(const std::string& channelId, bool down) {
  impl_->platform.SetChannelDown(channelId, down);
}

// Works only while running, and mail is handed to the MailSink. An unknown group or an unchanged
// state does nothing, and a failed reopen leaves the listener down.
void Simulator::SetServiceDown(const std::string& group, bool down) {
  std::lock_guard lock(impl_->control);
  if (!impl_->running) return;
  if (group == "mail") {
    impl_->mail.SetDown(down);
    return;
  }
  Impl::Listener* l = impl_->ListenerOf(group);
  if (!l || l->down == down) return;
  if (down) {
    impl_->Close(*l);
    l->down = true;
  } else if (impl_->Open(*l, l->port)) {
    l->down = false;
  }
}

void Simulator::SetServiceDelayMs(const std::string& group, int ms) {
  // For mail, the delay holds back the greeting. It is also stored in delays, which Delay reads
  // only under the groups of HTTP listeners.
  if (group == "mail") impl_->mail.SetGreetingDelayMs(ms);
  std::lock_guard lock(impl_->mutex);
  impl_->delays[group] = ms;
}

std::vector<LoggedRequest> Simulator::RequestLog() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

void Simulator::ClearRequestLog() {
  std::lock_guard lock(impl_->mutex);
  // The peaks are cleared together with the log, so MostInFlight counts from this point.
  impl_->log.clear();
  impl_->mostInFlight.clear();
}

// Returns the highest number of requests in group served at the same time since the last clear, or
// 0 if there were none.
int Simulator::MostInFlight(const std::string& group) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->mostInFlight.find(group);
  return it == impl_->mostInFlight.end() ? 0 : it->second;
}

void Simulator::SetRawReply(const std::string& endpoint, std::optional<std::string> text) {
  impl_->platform.SetRawReply(endpoint, std::move(text));
}

std::vector<Mail> Simulator::Mails() const { return impl_->mail.Mails(); }
void Simulator::ClearMails() { impl_->mail.Clear(); }
void Simulator::SetMailLogin(const std::string& user, const std::string& password) {
  impl_->mail.SetLogin(user, password);
}
void Simulator::SetMailStartTls(bool offered) { impl_->mail.SetOfferTls(offered); }

void Simulator::AddAccount(const AccountInfo& account) { impl_->platform.AddAccount(account); }
bool Simulator::SetBalance(const std::string& account, double balance) {
  return impl_->platform.SetBalance(account, balance);
}
double Simulator::Balance(const std::string& account) const { return impl_->platform.Balance(account); }
bool Simulator::SetPassword(const std::string& account, const std::string& password) {
  return impl_->platform.SetPassword(account, password);
}
bool Simulator::GetAccount(const std::string& account, AccountInfo* out) const {
  return impl_->platform.GetAccount(account, out);
}
void Simulator::AddProject(const ProjectInfo& project) { impl_->platform.AddProject(project); }
std::vector<ProjectInfo> Simulator::Projects() const { return impl_->platform.Projects(); }
void Simulator::ClearNumberPool() { impl_->platform.ClearNumberPool(); }
void Simulator::AddNumber(const std::string& phone, int op, const std::string& region, int card) {
  impl_->platform.AddNumber(phone, op, region, card);
}
bool Simulator::HoldNumber(const std::string& account, const std::string& phone, int projectId) {
  return impl_->platform.HoldNumber(account, phone, projectId);
}
std::vector<std::string> Simulator::HeldNumbers(const std::string& account) const {
  return impl_->platform.HeldNumbers(account);
}
void Simulator::AddDocking(const DockingInfo& docking) { impl_->platform.AddDocking(docking); }
bool Simulator::SetDockingStatus(const std::string& account, const std::string& code, const std::string& status) {
  return impl_->platform.SetDockingStatus(account, code, status);
}
std::vector<DockingInfo> Simulator::Dockings() const { return impl_->platform.Dockings(); }
void Simulator::SetSmsRecordCount(const std::string& account, int count) {
  impl_->platform.SetSmsRecordCount(account, count);
}
std::string Simulator::LastCaptcha() const { return impl_->platform.LastCaptcha(); }
std::string Simulator::CipherKeyText() const { return impl_->platform.CipherKeyText(); }
void Simulator::SetCipherKeyText(const std::string& keyText) { impl_->platform.SetCipherKeyText(keyText); }
std::vector<int> Simulator::Favourites(const std::string& account) const {
  return impl_->platform.Favourites(account);
}
std::vector<ApplicationInfo> Simulator::Applications() const { return impl_->platform.Applications(); }
std::vector<WithdrawalInfo> Simulator::Withdrawals() const { return impl_->platform.Withdrawals(); }
std::string Simulator::ProvinceOf(const std::string& phone) const { return impl_->platform.ProvinceOf(phone); }

}  // namespace lanxi::sim
