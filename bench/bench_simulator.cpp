// Start-up and request cost of the platform simulator: every client test
// starts one, so Start and Stop must stay cheap.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include "simulator.h"

static void BM_SimulatorStartStop(benchmark::State& state) {
  for (auto _ : state) {
    lanxi::sim::Simulator sim;
    if (!sim.Start()) state.SkipWithError("start failed");
    sim.Stop();
  }
}
BENCHMARK(BM_SimulatorStartStop)->Unit(benchmark::kMillisecond);

static void BM_SimulatorGetMessage(benchmark::State& state) {
  lanxi::sim::Simulator sim;
  sim.Start();
  httplib::Client c("127.0.0.1", std::stoi(sim.Ports().message));
  for (auto _ : state) {
    auto res = c.Get("/GetMessage/username=demo001&password=demo123456&id=1000&phone=13000000000");
    benchmark::DoNotOptimize(res);
  }
}
BENCHMARK(BM_SimulatorGetMessage)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
