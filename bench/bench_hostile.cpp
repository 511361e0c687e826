// Hostile-input costs. The client's two regular expressions, and the SMS
// code reader, over 10 KB, 100 KB and 1 MB subjects built to be slow for
// them (time must grow linearly: after the table the growth factors are
// printed beside the linear ones, 10 and 100); the code reader also on a
// real 200-character SMS. The cookie store and the request object's cookie
// jar holding 1,000 and 10,000 cookies: one lookup, and taking in one
// response's cookies (for the store that includes its one synced file write).
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/config.h"
#include "net/cookie_jar.h"
#include "net/cookie_store.h"
#include "net/regex_matcher.h"
#include "protocol/sms_code.h"

namespace {

const char kDigits[] = "[0-9][0-9]{0,}";
const char kProvince[] = "province:'(.*?)',";

struct Subject {
  const char* name;
  const char* pattern;
  std::string unit;  // repeated to the size
  std::string tail;  // after the repeats
};

// Texts that cost each pattern most: many short matches (one engine call
// each), one long unclosed match, and a line of openings that never close.
const std::vector<Subject>& Subjects() {
  static const std::vector<Subject> subjects = {
      {"digits_1a", kDigits, "1a", ""},
      {"digits_bad_utf8", kDigits, "1\xFF", ""},
      {"digits_chinese", kDigits, "中", "123456"},
      {"province_many", kProvince, "province:'x',", ""},
      {"province_unclosed", kProvince, "province:'广东", "',"},
      {"province_open_line", kProvince, "province:'", "\nprovince:'广东',"},
  };
  return subjects;
}

std::string Build(const Subject& s, size_t bytes) {
  std::string text;
  text.reserve(bytes + s.unit.size() + s.tail.size());
  while (text.size() < bytes) text += s.unit;
  return text + s.tail;
}

void BM_Regex(benchmark::State& state) {
  const Subject& s = Subjects()[static_cast<size_t>(state.range(0))];
  const size_t bytes = static_cast<size_t>(state.range(1));
  uint32_t jit = 0;
  pcre2_config(PCRE2_CONFIG_JIT, &jit);
  if (!jit && std::string(s.name) == "province_open_line") {
    state.SkipWithError("quadratic without compiled matching");
    return;
  }
  const std::string text = Build(s, bytes);
  state.SetLabel(s.name);
  for (auto _ : state) {
    lanxi::RegexMatcher m;
    if (!m.Execute(s.pattern, text)) state.SkipWithError("run failed");
    benchmark::DoNotOptimize(m.MatchCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Every subject of a list at 10 KB, 100 KB and 1 MB.
void SizedArgs(benchmark::internal::Benchmark* b, const std::vector<Subject>& subjects) {
  for (int i = 0; i < static_cast<int>(subjects.size()); ++i)
    for (int bytes : {10 << 10, 100 << 10, 1 << 20}) b->Args({i, bytes});
}
BENCHMARK(BM_Regex)
    ->Apply([](benchmark::internal::Benchmark* b) { SizedArgs(b, Subjects()); })
    ->Unit(benchmark::kMillisecond);

// Texts that cost the SMS code reader most: only digits, code words without
// end, a code word before every digit, digits between undecodable bytes,
// dates without end, and plain text with the code at its very end.
const std::vector<Subject>& CodeSubjects() {
  static const std::vector<Subject> subjects = {
      {"code_only_digits", nullptr, "7", ""},
      {"code_code_words", nullptr, "验证码", "：482913"},
      {"code_labelled_digits", nullptr, "验证码：1234，", ""},
      {"code_gbk_lead_bytes", nullptr, "1\x81", ""},
      {"code_dates", nullptr, "12月13日08:15 ", "验证码：4821"},
      {"code_long_text", nullptr, "您好，这是一条很长的短信。", "验证码：482913"},
  };
  return subjects;
}

void BM_SmsCodeHostile(benchmark::State& state) {
  const Subject& s = CodeSubjects()[static_cast<size_t>(state.range(0))];
  const std::string text = Build(s, static_cast<size_t>(state.range(1)));
  state.SetLabel(s.name);
  for (auto _ : state) benchmark::DoNotOptimize(lanxi::protocol::ReadSmsCode(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_SmsCodeHostile)
    ->Apply([](benchmark::internal::Benchmark* b) { SizedArgs(b, CodeSubjects()); })
    ->Unit(benchmark::kMillisecond);

// A verification SMS of 200 characters with a date, a time, a card tail, an
// amount, a validity period and a service number around its code.
void BM_SmsCode200Chars(benchmark::State& state) {
  const std::string sms =
      "【招商银行】尊敬的客户，您尾号5203的信用卡于2026年12月13日08:15在京东商城发起一笔网上支付，金额66.00元，"
      "本次交易的动态验证码为：483920，10分钟内有效，请勿向任何人泄露，银行工作人员不会向您索取。"
      "如非本人操作，请立即致电95555冻结卡片。您也可以登录招商银行App查看本笔交易的明细。客户服务热线95555，"
      "感谢您的支持与信任，祝您生活愉快，万事如意！【招商银行】";
  for (auto _ : state) benchmark::DoNotOptimize(lanxi::protocol::ReadSmsCode(sms));
  state.SetLabel(std::to_string(sms.size()) + " bytes");
}
BENCHMARK(BM_SmsCode200Chars)->Unit(benchmark::kMicrosecond);

// Caps far above the sizes measured, so nothing is dropped.
void RaiseCookieCaps() {
  lanxi::Config config = lanxi::AppConfig();
  config.limits.cookieCount = 100000;
  config.limits.cookieBytes = 64LL << 20;
  lanxi::SetAppConfig(config);
}

// A store of `count` cookies on count / 10 hosts, in a fresh file.
std::string FillStore(int count) {
  static int serial = 0;
  const std::string dir = std::filesystem::temp_directory_path() /
                          ("lanxi-bench-cookies-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  std::filesystem::create_directories(dir);
  lanxi::cookie_store::SetStoreFile(dir + "/cookies.txt");
  for (int h = 0; h < count / 10; ++h) {
    std::vector<std::pair<std::string, std::string>> batch;
    for (int i = 0; i < 10; ++i) batch.emplace_back("c" + std::to_string(i), "value-" + std::to_string(h));
    lanxi::cookie_store::SetCookies("http://host" + std::to_string(h) + ".example/", batch);
  }
  return dir;
}

void BM_CookieStoreLookup(benchmark::State& state) {
  RaiseCookieCaps();
  const int count = static_cast<int>(state.range(0));
  const std::string dir = FillStore(count);
  const std::string url = "http://host" + std::to_string(count / 20) + ".example/page";
  for (auto _ : state) benchmark::DoNotOptimize(lanxi::cookie_store::GetCookies(url));
  lanxi::cookie_store::SetStoreFile({});
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CookieStoreLookup)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CookieStoreResponse(benchmark::State& state) {
  RaiseCookieCaps();
  const int count = static_cast<int>(state.range(0));
  const std::string dir = FillStore(count);
  const std::string url = "http://host" + std::to_string(count / 20) + ".example/";
  long n = 0;
  for (auto _ : state) {
    const std::string v = std::to_string(++n);
    lanxi::cookie_store::SetCookies(url, {{"c1", v}, {"c2", v}, {"new", v}});
  }
  lanxi::cookie_store::SetStoreFile({});
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CookieStoreResponse)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CookieJar(benchmark::State& state) {
  RaiseCookieCaps();
  const int count = static_cast<int>(state.range(0));
  lanxi::CookieJar jar;
  for (int i = 0; i < count; ++i) jar.Put("c" + std::to_string(i) + "=v", "h");
  const std::string name = "c" + std::to_string(count / 2);
  long n = 0;
  for (auto _ : state) {
    jar.Put(name + "=" + std::to_string(++n), "h");
    benchmark::DoNotOptimize(jar.Find(name));
  }
}
BENCHMARK(BM_CookieJar)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Console output, then per subject the growth of the regex time from 10 KB.
class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && !run.report_label.empty())
        times_[run.report_label].push_back(run.GetAdjustedCPUTime());
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, t] : times_)
      if (t.size() == 3 && t[0] > 0)
        std::printf("growth %-20s 100 KB / 10 KB = %6.1f (linear 10), 1 MB / 10 KB = %7.1f (linear 102)\n",
                    name.c_str(), t[1] / t[0], t[2] / t[0]);
  }

 private:
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
