// lanxi-cli from SMS to code: `lanxi-cli take 1001` and then
// `lanxi-cli wait PHONE`, both the real executable run as processes against
// the simulator of this process at the default timings. Once the wait has
// logged in, the SMS lands at a random moment of a polling pass; each sample
// is the time from the landing to the code line on the wait's standard
// output. 20 samples; counters median_s and worst_s. The window's figure for
// the same path is bench_sms_latency/1/0 (same pacing, same timings).
//
//   bench_cli_latency
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "../tests/support/child_process.h"
#include "core/timing.h"
#include "simulator.h"

namespace {

using lanxi::testing::ChildProcess;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

void BM_CliSmsToCode(benchmark::State& state) {
  lanxi::sim::Options o;
  o.smsDelayMs = 24 * 3600 * 1000;  // an SMS lands only when the bench delivers it
  lanxi::sim::Simulator sim(o);
  if (!sim.Start()) return state.SkipWithError("simulator did not start");
  char tmpl[] = "/tmp/lanxi-cli-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return state.SkipWithError("no temporary folder");
  const std::string home = tmpl;
  std::filesystem::create_directories(home + "/config/lanxi-client");
  {
    const lanxi::PortTable p = sim.Ports();
    std::ofstream ini(home + "/config/lanxi-client/client.ini");
    ini << "[api]\nhost=127.0.0.1\n[ports]\naccount=" << p.account << "\nproject=" << p.project
        << "\ndocking=" << p.docking << "\nphone=" << p.phone << "\nrelease=" << p.release << "\nmessage=" << p.message
        << "\ndetail=" << p.detail << "\nwithdraw=" << p.withdraw << "\npay=" << p.pay << "\n[store]\nsettingsRoot="
        << home << "/data\n";
  }
  const auto user = sim.DemoAccounts()[0];
  const std::map<std::string, std::string> env = {{"HOME", home},
                                                  {"XDG_CONFIG_HOME", home + "/config"},
                                                  {"PATH", "/usr/bin:/bin"},
                                                  {"LANXI_ACCOUNT", user.account},
                                                  {"LANXI_PASSWORD", user.password}};
  const lanxi::Timing t;
  const int passMs = t.smsPassMs + t.smsPollGapMs + t.smsRowMs;
  std::mt19937 rng(12345);
  std::vector<double> samples;
  for (auto _ : state) {
    ChildProcess take;
    take.Start(LANXI_CLI_PATH, {"take", "1001"}, env);
    if (take.Wait(30000) != 0) {
      state.SkipWithError(("take failed: " + take.Err()).c_str());
      break;
    }
    const std::string phone = FirstLine(take.Out());
    ChildProcess wait;
    wait.Start(LANXI_CLI_PATH, {"wait", phone}, env);
    if (!wait.WaitForOutput([](const std::string&, const std::string& err) { return err.find("等待 ") != err.npos; },
                            30000)) {
      state.SkipWithError(("wait did not start: " + wait.Err()).c_str());
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % passMs));
    const auto t0 = std::chrono::steady_clock::now();
    sim.SetSmsText(phone, "【京东】您的验证码是482913，5分钟内有效。");
    sim.DeliverSmsNow(phone);
    const bool printed = wait.WaitForOutput(
        [](const std::string& out, const std::string&) { return out.find("482913") != out.npos; }, 30000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!printed) {
      state.SkipWithError(("the code was never printed: " + wait.Err()).c_str());
      break;
    }
    state.SetIterationTime(seconds);
    samples.push_back(seconds);
    wait.Wait(10000);
    ChildProcess release;
    release.Start(LANXI_CLI_PATH, {"release", phone}, env);
    release.Wait(30000);
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  if (!samples.empty()) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_s"] = samples[samples.size() / 2];
    state.counters["worst_s"] = samples.back();
  }
}

}  // namespace

BENCHMARK(BM_CliSmsToCode)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
