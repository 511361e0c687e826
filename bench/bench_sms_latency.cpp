// From SMS to screen: the delay between the moment an SMS lands on the
// platform (the simulator) and the moment its code stands in the numbers
// list, with SmsPoller at its production timings, for 1 and for 10 held
// numbers. The SMS lands at a random moment of the polling pass, so the
// samples cover every phase of it. Beside it, the GUI thread's event-loop
// latency: a 5 ms timer on the GUI thread records how late each tick comes.
//
// Arguments: held numbers, and whether the other held numbers still wait for
// their SMS (1: each is polled every pass, with its 400 ms pause and request)
// or already have theirs (0: the pass only steps over them).
//
// Counters: median_s and worst_s (SMS to code), gui_stall_max_ms (the worst
// lateness of a tick), gui_stall_p99_ms, and idle_stall_max_ms (the same
// meter for 2 s before the poller starts, for comparison). Each sample is one
// iteration (manual time).
//
//   QT_QPA_PLATFORM=offscreen bench_sms_latency
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <random>
#include <vector>

#include "core/cancel.h"
#include "core/text.h"
#include "hall/hall_window.h"
#include "hall/number_commands.h"
#include "hall/sms_poller.h"
#include "protocol/request.h"
#include "simulator.h"
#include "ui/gui_thread.h"

using namespace lanxi;

namespace {

// Watches the GUI thread: a timer that should tick every 5 ms.
struct StallMeter {
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = -1;
  qint64 worst = 0;
  std::vector<qint64> late;
  StallMeter() {
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 now = clock.elapsed();
      if (last >= 0) {
        worst = std::max(worst, now - last - 5);
        late.push_back(std::max<qint64>(0, now - last - 5));
      }
      last = now;
    });
    clock.start();
    timer.start(5);
  }
};

// Runs the GUI event loop until `done` (checked every millisecond) or until
// `ms` have passed; false on the time-out.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  if (done()) return true;
  QEventLoop loop;
  QElapsedTimer t;
  t.start();
  bool ok = false;
  QTimer check;
  check.setTimerType(Qt::PreciseTimer);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) {
      ok = true;
      loop.quit();
    } else if (t.elapsed() >= ms) {
      loop.quit();
    }
  });
  check.start(1);
  loop.exec();
  return ok;
}

void BM_SmsToCode(benchmark::State& state) {
  const int held = static_cast<int>(state.range(0));
  const bool othersWait = state.range(1) != 0;
  sim::Options o;
  o.smsDelayMs = 24 * 3600 * 1000;  // an SMS lands only when the bench delivers it
  sim::Simulator sim(o);
  if (!sim.Start()) return state.SkipWithError("simulator did not start");
  const sim::DemoAccount user = sim.DemoAccounts()[0];
  LoginState s;
  s.apiHost = sim.ApiHost();
  s.bases = MakeServerBases(sim.ApiHost(), sim.Ports());
  s.account = user.account;
  s.password = user.password;
  CurrentLogin().Set(s);

  HallWindow w;
  const NumbersPage page = NumbersPage::Of(w);
  page.chooser.AddItem("[1001]京东 - [价格]：0.40");
  page.chooser.SetCurrentIndex(0);
  std::vector<RowIdentity> rows;
  for (int i = 0; i < held; ++i) {
    const std::string reply = protocol::Request(
        protocol::LoggedInUrl(protocol::Api::GetPhone, {"1001", "", "", "", ""}, protocol::form::kTakeBatch), 3000);
    if (!StartsWith(reply, "1|")) return state.SkipWithError(("take refused: " + reply).c_str());
    rows.push_back(page.numbers.Append(TextRightOfLast(reply, "|"), NowTakeTime(), "1001"));
  }

  // The same meter without the poller first: how late ticks come on this
  // machine anyway (other processes competing for the cores).
  double baseline = 0;
  {
    StallMeter idle;
    PumpUntil([] { return false; }, 2000);
    baseline = static_cast<double>(idle.worst);
  }
  StallMeter meter;
  WorkerThread poller;
  poller.Start([page](const CancelToken& token) { SmsPoller(page).Run(token); });

  std::mt19937 rng(12345);
  const int passMs = 5000 + held * 500;
  std::vector<double> samples;
  int sample = 0;
  for (auto _ : state) {
    // The target row waits afresh (a new 120-second period, so none times
    // out); the others wait too, or hold an SMS already.
    const size_t targetIndex = static_cast<size_t>(sample++ % held);
    for (size_t i = 0; i < rows.size(); ++i) {
      const bool waits = othersWait || i == targetIndex;
      if (auto renewed =
              page.numbers.Renew(rows[i], {{numcol::kStatus, waits ? number_text::kWaitingAgain : sms_text::kArrived},
                                           {numcol::kCode, waits ? "" : "111111"},
                                           {numcol::kSms, ""},
                                           {numcol::kTakenAt, NowTakeTime()}}))
        rows[i] = *renewed;
    }
    const RowIdentity target = rows[targetIndex];
    PumpUntil([] { return false; }, static_cast<int>(rng() % passMs));

    const auto t0 = std::chrono::steady_clock::now();
    sim.SetSmsText(target.phone, "【京东】您的验证码是482913，5分钟内有效。");
    sim.DeliverSmsNow(target.phone);
    const bool arrived = PumpUntil(
        [&] {
          for (const auto& r : page.numbers.ReadAll())
            if (r.id == target) return !r.Cell(numcol::kCode).empty();
          return false;
        },
        30000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!arrived) {
      state.SkipWithError("the code never reached the list");
      break;
    }
    state.SetIterationTime(seconds);
    samples.push_back(seconds);
    // Take the number again so that its next SMS can land; the request runs
    // beside the GUI thread, which only pumps, as it does for the workers.
    auto reuse = std::async(
        std::launch::async,
        [url = protocol::LoggedInUrl(protocol::Api::GetPhone, {"1001", target.phone}, protocol::form::kTakeReuse)] {
          return protocol::Request(url, 3000);
        });
    PumpUntil([&] { return reuse.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
  }
  ui::JoinPumping(poller);

  if (!samples.empty()) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_s"] = samples[samples.size() / 2];
    state.counters["worst_s"] = samples.back();
  }
  state.counters["gui_stall_max_ms"] = static_cast<double>(meter.worst);
  state.counters["idle_stall_max_ms"] = baseline;
  if (!meter.late.empty()) {
    std::sort(meter.late.begin(), meter.late.end());
    state.counters["gui_stall_p99_ms"] = static_cast<double>(meter.late[meter.late.size() * 99 / 100]);
  }
}

}  // namespace

BENCHMARK(BM_SmsToCode)->Args({1, 0})->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmsToCode)->Args({10, 0})->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmsToCode)->Args({10, 1})->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  ui::InstallGuiBlockingWaiter();  // the bench's own requests keep the GUI thread pumping
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
