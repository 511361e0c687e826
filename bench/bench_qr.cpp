// CreateQrBmp (encode + scale + draw a 300 × 300 BMP) against libqrencode's
// QRcode_encodeString at the same level followed by the same scaling and BMP
// writing, for a typical payment text (about 80 bytes) and a 1000-byte text.
// At the end the ratio ours / libqrencode is printed per payload (real and CPU
// time; on a busy machine the CPU-time ratio is the steadier one); the counter
// peak_bytes is the largest amount of memory one call of ours holds at once
// (operator new; libqrencode allocates with malloc, which is not counted).
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <new>
#include <string>

#include "qr/qr_image.h"

namespace {

std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};

void* Allocate(std::size_t size) {
  // The size is kept in front of the block so that delete can subtract it.
  auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (block == nullptr) throw std::bad_alloc();
  *block = size;
  const long long now = g_current.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void Release(void* p) {
  if (p == nullptr) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
  g_current.fetch_sub(static_cast<long long>(*block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

const std::string kPayment =
    "https://qr.alipay.com/bax08123abcdefghijkl?order=LX2026121300012345&amount=100.00";

std::string Text1000() {
  std::string s;
  unsigned x = 12345;
  const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789&=?/.";
  while (s.size() < 1000) {
    x = x * 1103515245u + 12345u;
    s += alphabet[(x >> 16) % (sizeof alphabet - 1)];
  }
  return s;
}

const std::string& Payload(int index) {
  static const std::string texts[] = {kPayment, Text1000()};
  return texts[index];
}

const char* PayloadName(int index) { return index == 0 ? "payment" : "1000 bytes"; }

long long PeakOfOneCall(const std::function<void()>& call) {
  const long long before = g_current.load();
  g_peak.store(before);
  call();
  return g_peak.load() - before;
}

std::string LibqrencodeBmp(const std::string& text) {
  QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
  if (code == nullptr) return {};
  lanxi::ByteMatrix symbol(code->width, code->width);
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x) symbol.Set(x, y, code->data[y * code->width + x] & 1);
  QRcode_free(code);
  const lanxi::ByteMatrix output = lanxi::ScaleToOutput(symbol, 300, 300);
  return lanxi::DrawBitmap(output, 300, 300, 255, 255, 255, 0);
}

void BM_Ours(benchmark::State& state) {
  const std::string& text = Payload(static_cast<int>(state.range(0)));
  state.SetLabel(PayloadName(static_cast<int>(state.range(0))));
  const long long peak = PeakOfOneCall([&] {
    if (!lanxi::CreateQrBmp(text, "L", 300, 300).ok) state.SkipWithError("encoding failed");
  });
  for (auto _ : state) benchmark::DoNotOptimize(lanxi::CreateQrBmp(text, "L", 300, 300));
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["version"] = lanxi::LastQrCode().version;
}

void BM_Libqrencode(benchmark::State& state) {
  const std::string& text = Payload(static_cast<int>(state.range(0)));
  state.SetLabel(PayloadName(static_cast<int>(state.range(0))));
  if (LibqrencodeBmp(text).empty()) state.SkipWithError("libqrencode failed");
  for (auto _ : state) benchmark::DoNotOptimize(LibqrencodeBmp(text));
}

BENCHMARK(BM_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libqrencode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Console output plus one line per payload: our time over libqrencode's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times_[run.report_label][run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [payload, times] : times_) {
      const auto ours = times.find("BM_Ours");
      const auto theirs = times.find("BM_Libqrencode");
      if (ours != times.end() && theirs != times.end())
        std::printf("ratio %-10s ours / libqrencode = %.3f (real time), %.3f (CPU time)\n", payload.c_str(),
                    ours->second.first / theirs->second.first, ours->second.second / theirs->second.second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, std::pair<double, double>>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
