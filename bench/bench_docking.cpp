// The public docking list with a large reply (target: 5,000 records fill the
// list in well under a second, and the window stays responsive meanwhile).
//
//  * BM_ReadPublicRows: the reply bytes (GBK) to list rows, on the worker.
//  * BM_FillPublicList: the rows into the real list widget, the one step the
//    GUI thread takes.
//  * BM_LoadPublicDockings: a whole load from the trigger to the rows in the
//    list, against the simulator on loopback, animation waits set to 0; the
//    counter gui_stall_max_ms is the worst lateness of a 5 ms timer on the GUI
//    thread during the loads.
//
//   QT_QPA_PLATFORM=offscreen bench_docking
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>

#include "business/docking.h"
#include "business/docking_list.h"
#include "business/docking_rows.h"
#include "core/gbk.h"
#include "core/timing.h"
#include "simulator.h"
#include "support/demo_login.h"
#include "ui/gui_thread.h"

using namespace lanxi;

namespace {

// `count` records, every other one without supply.
std::string PublicReply(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += "#c+";
    out += "正常#c-ZSBENCH" + std::to_string(100000 + i) + "#c-[" + std::to_string(1000 + i % 20) +
           "]项目名称(发送短信)#c-0.50#c-卡商#c-" + (i % 2 ? "可用:0/在线:0" : "可用:3/在线:" + std::to_string(i)) +
           "#c-1000#c-2026-10-01 12:00:00#c-公开对接";
  }
  return out;
}

void BM_ReadPublicRows(benchmark::State& state) {
  const std::string bytes = gbk::FromUtf8(PublicReply(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto rows = PublicRows(gbk::ToUtf8(bytes));
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadPublicRows)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FillPublicList(benchmark::State& state) {
  HallWindow hall;
  hall.show();
  const ui::ReportList list = hall.publicDocking.dockings;
  const auto rows = PublicRows(PublicReply(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    list.DeleteAllRows();
    AppendDockingRows(list, rows);
    QCoreApplication::processEvents();  // the repaint that follows
  }
  state.counters["rows"] = list.RowCount();
}
BENCHMARK(BM_FillPublicList)->Arg(5000)->Unit(benchmark::kMillisecond);

// The GUI thread's lateness, as a 5 ms timer sees it.
struct StallMeter {
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = -1, worst = 0;
  StallMeter() {
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 now = clock.elapsed();
      if (last >= 0) worst = std::max(worst, now - last - 5);
      last = now;
    });
    clock.start();
    timer.start(5);
  }
};

void BM_LoadPublicDockings(benchmark::State& state) {
  sim::Simulator sim;
  if (!sim.Start()) {
    state.SkipWithError("the simulator did not start");
    return;
  }
  if (!lanxi::testing::LogInDemoUser(sim).empty()) {
    state.SkipWithError("no login");
    return;
  }
  const int records = static_cast<int>(state.range(0));
  sim.SetRawReply("yh_zs_gk_lb", PublicReply(records));
  const Timing saved = Timings();
  Timings().publicDockingAnimationStepMs = 0;

  HallWindow hall;
  AttachDocking(hall);
  hall.show();
  StallMeter meter;
  const ui::ReportList list = hall.publicDocking.dockings;
  for (auto _ : state) {
    hall.Threads().Start(hall.hooks.loadPublicDockings);
    while (hall.Threads().Running() != 0 || !hall.isEnabled()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QCoreApplication::sendPostedEvents();
    }
  }
  state.counters["rows"] = list.RowCount();
  state.counters["gui_stall_max_ms"] = static_cast<double>(meter.worst);
  if (list.RowCount() != records / 2) state.SkipWithError("the list does not hold the rows");
  Timings() = saved;
}
BENCHMARK(BM_LoadPublicDockings)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::InstallGuiBlockingWaiter();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
