// Start-up to a login window that takes input: the LoginWindow constructed,
// shown and its creation handler returned (address book built, remembered
// login filled, banner strip started) with the window exposed on screen.
// Measured with the simulator's web host answering at once (arg 0) and not
// answering at all (arg 1: every web request is held for a minute), beside a
// minimal Qt Widgets window (one edit box) shown the same way. Each iteration
// is one start (manual time); the window is destroyed outside the timing.
//
//   QT_QPA_PLATFORM=offscreen bench_startup
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include "core/config.h"
#include "core/timing.h"
#include "entry/login_window.h"
#include "entry/secret_store.h"
#include "simulator.h"
#include "ui/gui_thread.h"

using namespace lanxi;

namespace {

std::map<std::string, double> g_meanMs;

// Processes events until the window is exposed (on screen and painted).
void WaitExposed(QWidget& w) {
  while (!w.windowHandle() || !w.windowHandle()->isExposed()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QCoreApplication::processEvents();
}

void Record(const std::string& name, benchmark::State& state, double totalMs) {
  if (state.iterations() > 0) g_meanMs[name] = totalMs / static_cast<double>(state.iterations());
}

void BM_MinimalWindow(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto w = std::make_unique<QWidget>();
    w->resize(452, 379);
    auto* edit = new QLineEdit(w.get());
    edit->setGeometry(153, 160, 184, 24);
    w->show();
    WaitExposed(*w);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s * 1000;
    w.reset();
    QCoreApplication::processEvents();
  }
  Record("minimal", state, total);
}

void BM_LoginWindowStartup(benchmark::State& state) {
  const bool webSilent = state.range(0) == 1;
  sim::Simulator sim;
  if (!sim.Start()) {
    state.SkipWithError("the simulator did not start");
    return;
  }
  QTemporaryDir dir;
  Config c;
  c.apiHost = sim.ApiHost();
  c.ports = sim.Ports();
  c.webHost = sim.WebHost();
  c.settingsRoot = (dir.path() + "/store").toStdString();
  SetAppConfig(c);
  if (webSilent) sim.SetServiceDelayMs("web", 60000);
  MemorySecretStore secrets;
  double total = 0;
  for (auto _ : state) {
    LoginWindow::Options o;
    o.runDir = dir.path().toStdString();
    o.exeName = "lanxi-client";
    o.secrets = &secrets;
    const auto t0 = std::chrono::steady_clock::now();
    auto w = std::make_unique<LoginWindow>(o);
    w->show();
    w->Create();
    WaitExposed(*w);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s * 1000;
    w.reset();  // cuts the background fetches short
    QCoreApplication::processEvents();
  }
  Record(webSilent ? "silent" : "answering", state, total);
}

}  // namespace

BENCHMARK(BM_MinimalWindow)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoginWindowStartup)->Arg(0)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoginWindowStartup)->Arg(1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::InstallGuiBlockingWaiter();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double minimal = g_meanMs["minimal"];
  if (minimal > 0) {
    for (const char* name : {"answering", "silent"}) {
      if (!g_meanMs.count(name)) continue;
      std::printf("login window takes input, web host %s: %.2f ms mean = %.1f x the minimal window (%.2f ms)\n",
                  std::string(name) == "silent" ? "not answering" : "answering at once", g_meanMs[name],
                  g_meanMs[name] / minimal, minimal);
    }
  }
  return 0;
}
