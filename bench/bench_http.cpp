// Cost of one request of the client: construct a WebRequest, set the four
// time-outs, open, send, read the body, destroy; against a loopback server.
// Beside it the same GET made with bare libcurl (the floor our layer adds to)
// and with the curl command-line tool (a process per request).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "net/web_request.h"

namespace {

// An httplib server on a free loopback port that answers any /GetMessage/ path with one fixed
// reply: "0|" followed by fixed bytes.
class LoopbackServer {
 public:
  LoopbackServer() {
    server_.Get("/GetMessage/.*", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("0|\xB5\xC8\xB4\xFD\xB6\xCC\xD0\xC5", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind serves on this thread; the constructor then sleeps 1 ms at a time until
    // is_running, so no benchmark sends before the server listens.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    // stop comes before join because listen_after_bind only returns once the server is stopped.
    server_.stop();
    thread_.join();
  }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/GetMessage/username=demo001&password=x&id=1000";
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Function-local static: built on first use, shared by all three benchmarks, destroyed at program
// exit.
LoopbackServer& Server() {
  static LoopbackServer server;
  return server;
}

void BM_WebRequestSequence(benchmark::State& state) {
  const std::string url = Server().Url();
  for (auto _ : state) {
    lanxi::WebRequest r;
    // All four time-outs are 3000 ms; the curl runs use the same 3 s limit.
    r.SetTimeouts(3000, 3000, 3000, 3000);
    r.Open("GET", url);
    r.Send();
    std::string reply = r.ResponseBodyText();
    if (reply.empty()) state.SkipWithError(r.LastError().c_str());
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_WebRequestSequence)->Unit(benchmark::kMicrosecond);

// libcurl write callback: appends size * count bytes to the string given as WRITEDATA and returns
// that count, so libcurl treats the data as taken.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void BM_BareLibcurlGet(benchmark::State& state) {
  const std::string url = Server().Url();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (auto _ : state) {
    std::string reply;
    // Each iteration builds and frees its own easy handle, matching one WebRequest per iteration.
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 3000L);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    if (reply.empty()) state.SkipWithError("no reply");
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_BareLibcurlGet)->Unit(benchmark::kMicrosecond);

void BM_CurlCommandLine(benchmark::State& state) {
  // The single quotes keep the shell from acting on the & in the query; a nonzero exit status
  // marks the iteration as failed.
  const std::string cmd = "curl -s -o /dev/null -m 3 '" + Server().Url() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
  }
}
BENCHMARK(BM_CurlCommandLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
