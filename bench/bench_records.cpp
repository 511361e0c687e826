// Paging through the SMS detail records of an account with 10,000 of them,
// as in the demo: the simulator on loopback, the real HallWindow on the
// offscreen platform, " 下一页 >>" pressed page after page (from the last
// page back to "首页"). Each iteration is one page: the request, the thirty
// rows written and the list painted. The loading animation's five pauses
// (5 x 100 ms in production) are set to 0 here: the figure is what the page
// costs beyond them.
//
// Counters: rows (rows shown per page, 30 but on the last page). After the
// table: the mean page time as a share of the 100 ms budget.
//
//   QT_QPA_PLATFORM=offscreen bench_records
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <cstdio>
#include <memory>

#include "business/record_replies.h"
#include "business/records.h"
#include "core/login_state.h"
#include "core/timing.h"
#include "entry/login_logic.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "simulator.h"
#include "ui/gui_thread.h"

using namespace lanxi;

namespace {

// Budget of one page beyond the animation, and the mean the run measured.
constexpr double kPageBudgetMs = 100.0;
double measuredPageMs = -1;

void BM_SmsRecordsPage(benchmark::State& state) {
  sim::Options o;
  o.smsDelayMs = 3600 * 1000;
  sim::Simulator sim(o);
  if (!sim.Start()) {
    state.SkipWithError("simulator did not start");
    return;
  }
  sim.SetSmsRecordCount("demo001", static_cast<int>(state.range(0)));
  LoginState s;
  s.apiHost = sim.ApiHost();
  s.bases = MakeServerBases(sim.ApiHost(), sim.Ports());
  const std::string reply =
      protocol::Request(protocol::BuildUrl(s.bases, protocol::Api::Login, "demo001", "demo123456"), 15000);
  if (!FillLoginState(s, "demo001", "demo123456", reply)) {
    state.SkipWithError("login failed");
    return;
  }
  CurrentLogin().Set(s);
  Timings().loadAnimationStepMs = 0;
  Timings().balanceMinMs = Timings().balanceMaxMs = 3600 * 1000;

  auto hall = std::make_unique<HallWindow>();
  AttachRecords(*hall);
  hall->show();
  QApplication::processEvents();
  const SmsRecordsPage page = hall->smsRecords;
  hall->frame.smsRecordsButton.Click();  // first page
  QTableWidget* table = page.records.Get();

  long long rows = 0;
  QElapsedTimer clock;
  clock.start();
  for (auto _ : state) {
    const PageLabel label = ReadPageLabel(page.pageNumber.Text());
    if (label.current >= label.total)
      page.firstPage.Click();
    else
      page.nextPage.Click();
    table->viewport()->repaint();
    rows += page.records.RowCount();
  }
  measuredPageMs = static_cast<double>(clock.nsecsElapsed()) / 1e6 / static_cast<double>(state.iterations());
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows) / state.iterations());
  hall->Threads().StopAll();
}

}  // namespace

BENCHMARK(BM_SmsRecordsPage)->Arg(10000)->Iterations(400)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  ui::InstallGuiBlockingWaiter();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (measuredPageMs >= 0)
    std::printf("one page of 10,000 records: %.1f ms, %.2f of the %.0f ms budget\n", measuredPageMs,
                measuredPageMs / kPageBudgetMs, kPageBudgetMs);
  return 0;
}
