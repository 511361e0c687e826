#define PCRE2_CODE_UNIT_WIDTH 8
#include "net/regex_matcher.h"

#include <pcre2.h>

#include <memory>

#include "core/gbk.h"
#include "core/text.h"

namespace lanxi {
namespace {

struct CodeFree {
  void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of the character after the one starting at `at`.
size_t NextCharacter(std::string_view s, size_t at) {
  ++at;
  while (at < s.size() && IsContinuation(s[at])) ++at;
  return at;
}

// Length of the well-formed UTF-8 character at the start of `s` (shortest
// form, no surrogate, at most U+10FFFF), or 0 when it is not one.
size_t Utf8CharacterLength(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (size_t i = 2; i < n; ++i)
    if ((b(i) & 0xC0) != 0x80) return 0;
  return n;
}

// The maximal runs of well-formed UTF-8 in `s`, as [begin, end) byte ranges.
// Bytes that are not UTF-8 separate the runs; they never take part in a
// match. An empty subject is one empty run.
std::vector<std::pair<size_t, size_t>> Utf8Fragments(std::string_view s) {
  std::vector<std::pair<size_t, size_t>> out;
  size_t begin = 0, at = 0;
  while (at < s.size()) {
    const size_t n = Utf8CharacterLength(s.substr(at));
    if (n) {
      at += n;
      continue;
    }
    if (at > begin) out.emplace_back(begin, at);
    begin = ++at;
  }
  if (at > begin || out.empty()) out.emplace_back(begin, at);
  return out;
}

}  // namespace

bool RegexMatcher::Execute(std::string_view pattern, std::string_view subject, bool caseSensitive, bool multiline,
                           bool global, bool quoteMarker) {
  matches_.clear();
  ok_ = false;
  caseSensitive_ = caseSensitive;
  pattern_ = quoteMarker ? ReplaceAll(pattern, "#引号", "\"", true) : std::string(pattern);
  subject_ = std::string(subject);
  gbkSubject_.clear();
  gbkSubjectReady_ = false;

  // JavaScript-like rules: "\uhhhh" escapes, a reference to an unset group
  // matches nothing, and without multiline "$" matches only at the very end.
  // The subject is checked for well-formed UTF-8 once, here, and matched
  // without the engine's own check, which would otherwise rescan the rest of
  // the subject on every call of a global run (quadratic time).
  uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF;
  if (!caseSensitive) options |= PCRE2_CASELESS;
  options |= multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;

  std::unique_ptr<pcre2_compile_context, CompileContextFree> context(pcre2_compile_context_create(nullptr));
  if (!context) return false;
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  std::unique_ptr<pcre2_code, CodeFree> code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()),
                                                           pattern_.size(), options, &error, &errorOffset,
                                                           context.get()));
  if (!code) return false;
  // Compiled to machine code where the platform allows it (otherwise the
  // interpreter runs). Besides being faster, the compiled matcher searches
  // for a case-insensitive first character in one pass, where the
  // interpreter scans the rest of the subject for each letter case on every
  // call of a global run.
  pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  if (!data) return false;

  // Each run of well-formed UTF-8 is matched on its own, as if it were the
  // whole subject (so no match crosses a byte that is not UTF-8), except that
  // the edges between runs are not line starts or ends.
  const std::vector<std::pair<size_t, size_t>> fragments = Utf8Fragments(subject_);
  size_t counted = 0, characters = 0;  // characters before byte `counted`
  std::vector<Match> found;
  bool more = true;
  for (const auto& [fragmentBegin, fragmentEnd] : fragments) {
    if (!more) break;
    const std::string_view fragment = std::string_view(subject_).substr(fragmentBegin, fragmentEnd - fragmentBegin);
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(fragment.data());
    const size_t length = fragment.size();
    uint32_t edgeOptions = PCRE2_NO_UTF_CHECK;
    if (fragmentBegin > 0) edgeOptions |= PCRE2_NOTBOL;
    if (fragmentEnd < subject_.size()) edgeOptions |= PCRE2_NOTEOL;
    size_t start = 0;
    uint32_t matchOptions = 0;
    for (;;) {
      int rc = pcre2_match(code.get(), bytes, length, start, matchOptions | edgeOptions, data.get(), nullptr);
      // The compiled matcher has a small fixed stack; the interpreter keeps
      // its state on the heap (within the engine's heap limit).
      if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
        rc = pcre2_match(code.get(), bytes, length, start, matchOptions | edgeOptions | PCRE2_NO_JIT, data.get(),
                         nullptr);
      if (rc == PCRE2_ERROR_NOMATCH) {
        if (matchOptions == 0) break;
        // No non-empty match where the last empty one was: step one character on.
        matchOptions = 0;
        if (start >= length) break;
        start = NextCharacter(fragment, start);
        continue;
      }
      if (rc < 0) return false;  // match or depth limit, out of memory: the run failed
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
      const uint32_t pairs = pcre2_get_ovector_count(data.get());
      Match m;
      m.begin = fragmentBegin + ov[0];
      m.end = fragmentBegin + (ov[1] < ov[0] ? ov[0] : ov[1]);
      for (; counted < m.begin && counted < subject_.size(); ++counted)
        if (!IsContinuation(subject_[counted])) ++characters;
      m.charIndex = characters;
      for (uint32_t g = 1; g < pairs; ++g) {
        if (ov[2 * g] == PCRE2_UNSET || ov[2 * g + 1] < ov[2 * g])
          m.groups.emplace_back();
        else
          m.groups.emplace_back(std::make_pair(fragmentBegin + static_cast<size_t>(ov[2 * g]),
                                               fragmentBegin + static_cast<size_t>(ov[2 * g + 1])));
      }
      found.push_back(std::move(m));
      if (!global) {
        more = false;
        break;
      }
      const size_t end = ov[1] < ov[0] ? ov[0] : ov[1];
      if (ov[0] == ov[1]) {
        if (end >= length) break;
        matchOptions = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
      } else {
        matchOptions = 0;
      }
      start = end;
    }
  }
  matches_ = std::move(found);
  ok_ = true;
  return true;
}

std::string RegexMatcher::Replace(std::string_view replacement) const {
  if (!ok_) return {};
  std::string out;
  size_t copied = 0;
  for (const Match& m : matches_) {
    out.append(subject_, copied, m.begin - copied);
    const size_t groups = m.groups.size();
    const auto group = [&](size_t n) {
      const auto& g = m.groups[n - 1];
      if (g) out.append(subject_, g->first, g->second - g->first);
    };
    for (size_t i = 0; i < replacement.size(); ++i) {
      const char c = replacement[i];
      if (c != '$' || i + 1 >= replacement.size()) {
        out += c;
        continue;
      }
      const char next = replacement[i + 1];
      const auto digit = [&](size_t k) { return k < replacement.size() && replacement[k] >= '0' && replacement[k] <= '9'; };
      if (next == '$') {
        out += '$';
        ++i;
      } else if (next == '&') {
        out.append(subject_, m.begin, m.end - m.begin);
        ++i;
      } else if (next == '`') {
        out.append(subject_, 0, m.begin);
        ++i;
      } else if (next == '\'') {
        out.append(subject_, m.end);
        ++i;
      } else if (digit(i + 1)) {
        const size_t one = static_cast<size_t>(next - '0');
        const size_t two = digit(i + 2) ? one * 10 + static_cast<size_t>(replacement[i + 2] - '0') : 0;
        if (two >= 1 && two <= groups) {
          group(two);
          i += 2;
        } else if (one >= 1 && one <= groups) {
          group(one);
          i += 1;
        } else {
          out += '$';
        }
      } else {
        out += '$';
      }
    }
    copied = m.end;
  }
  out.append(subject_, copied);
  return out;
}

int RegexMatcher::GbkPosition(const std::string& text, size_t charIndex) const {
  if (text.empty()) return 0;
  if (!gbkSubjectReady_) {
    gbkSubject_ = gbk::FromUtf8(subject_);  // once per run, not once per match asked for
    gbkSubjectReady_ = true;
  }
  const int found = FindText(gbkSubject_, gbk::FromUtf8(text), static_cast<int>(charIndex), !caseSensitive_);
  return found < 1 ? 0 : found - 1;
}

std::string RegexMatcher::MatchText(int index, int* position) const {
  if (position) *position = 0;
  if (index < 1 || index > MatchCount()) return {};
  const Match& m = matches_[static_cast<size_t>(index - 1)];
  std::string text = subject_.substr(m.begin, m.end - m.begin);
  if (position) *position = GbkPosition(text, m.charIndex);
  return text;
}

std::string RegexMatcher::SubMatchText(int matchIndex, int groupIndex, int* position) const {
  if (position) *position = 0;
  if (matchIndex < 1 || matchIndex > MatchCount()) return {};
  const Match& m = matches_[static_cast<size_t>(matchIndex - 1)];
  if (groupIndex < 1 || static_cast<size_t>(groupIndex) > m.groups.size()) return {};
  const auto& g = m.groups[static_cast<size_t>(groupIndex - 1)];
  if (!g) return {};
  std::string text = subject_.substr(g->first, g->second - g->first);
  if (position) *position = GbkPosition(text, m.charIndex);
  return text;
}

int RegexMatcher::SubMatchCount() const {
  return matches_.empty() ? 0 : static_cast<int>(matches_.front().groups.size());
}

}  // namespace lanxi
