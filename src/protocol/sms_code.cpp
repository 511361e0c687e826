#include "protocol/sms_code.h"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>

namespace lanxi::protocol {

namespace {

using std::string_view;

// How many characters a code word may stand from the digits it labels.
constexpr int kLabelReach = 40;
// How many characters a sender tag "【…】" may hold.
constexpr int kTagReach = 40;

// Words that name a verification code. A Chinese word matches wherever it
// stands; an English one only as a whole word, in any letter case.
constexpr string_view kCodeWords[] = {"验证码", "校验码", "动态码", "动态密码", "动态口令", "确认码", "短信码",
                                      "安全码", "登录码", "激活码", "授权码",   "认证码",   "随机码", "密码"};
constexpr string_view kEnglishCodeWords[] = {"code", "otp", "pin", "passcode", "password"};

// What may stand between a code word and its digits without moving them apart.
constexpr string_view kSeparators[] = {" ",  "\t", "\xC2\xA0", "　", ":",  "：", "为", "是", "【", "】", "[",
                                       "]",  "(",  ")",        "（", "）", "\"", "“",  "”",  "'",  "‘",  "’",
                                       "「", "」", "#",        "＃", "<",  ">",  "《", "》", "-",  "—"};
// Ends of a clause: a code word never labels digits across them.
constexpr string_view kBreaks[] = {"，", "。", ",", ";", "；", "!", "！", "?", "？", "\n", "\r", "、", "…"};

// Right after digits (blanks allowed between): a date, a time, an amount, a
// period, a count or a measure.
constexpr string_view kUnitsAfter[] = {"年", "月", "日", "号", "时", "点",   "分",   "秒",   "元",  "块", "角",
                                       "次", "位", "个", "条", "天", "周",   "岁",   "人",   "件",  "张", "倍",
                                       "折", "万", "千", "百", "亿", "笔",   "期",   "楼",   "层",  "室", "米",
                                       "斤", "克", "%",  "％", "℃",  "小时", "星期", "毫秒", "公里"};
// Words that start like a unit but are none ("482913点击链接", "分享", "个人").
constexpr string_view kNotUnits[] = {"点击", "分享", "个人", "人工", "位于", "号码", "条款", "时效", "天天"};
constexpr string_view kEnglishUnitsAfter[] = {"minutes", "minute",   "mins",   "min",  "hours", "hour",   "hrs",
                                              "hr",      "seconds",  "second", "secs", "sec",   "days",   "day",
                                              "times",   "attempts", "am",     "pm",   "usd",   "rmb",    "cny",
                                              "yuan",    "dollars",  "gb",     "mb",   "kb",    "percent"};
// Right before digits (blanks allowed between): money, an ordinal, a country
// code, a month ("Dec 13").
constexpr string_view kSignsBefore[] = {"￥", "¥", "$", "＄", "€", "£", "第", "+", "＋"};
constexpr string_view kEnglishSignsBefore[] = {"rmb",  "cny",    "usd",       "jan",      "feb",      "mar",     "apr",
                                               "may",  "jun",    "jul",       "aug",      "sep",      "sept",    "oct",
                                               "nov",  "dec",    "january",   "february", "march",    "april",   "june",
                                               "july", "august", "september", "october",  "november", "december"};
// Before digits (separators allowed between): the number names something
// else: an account, card or order ("尾号", "账号", "订单号" all end in "号"),
// a phone or service number to call, or an account's last digits.
constexpr string_view kReferencesBefore[] = {"号",   "号码", "尾数", "末四位", "后四位", "末4位", "后4位",
                                             "账户", "帐户", "订单", "电话",   "致电",   "热线",  "客服",
                                             "拨打", "咨询", "详询", "来电",   "发送至", "发至"};
constexpr string_view kEnglishReferencesBefore[] = {"ending in", "ending", "ends in", "ends with", "tail",
                                                    "card",      "acct",   "account", "order",     "call",
                                                    "tel",       "phone",  "ref",     "id"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAlnum(char c) { return IsDigit(c) || IsLetter(c); }
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
char Lower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// The text with the small matching steps the reader is made of. Every
// position is a byte offset; a character is a well-formed UTF-8 sequence or,
// failing that, one byte, so any bytes are read without fault.
class Text {
 public:
  explicit Text(string_view s) : s_(s) {}
  size_t Size() const { return s_.size(); }
  char At(size_t pos) const { return pos < s_.size() ? s_[pos] : '\0'; }
  string_view Slice(size_t begin, size_t end) const { return s_.substr(begin, end - begin); }

  // End of the character that starts at `pos`.
  size_t Next(size_t pos) const {
    const auto b = static_cast<unsigned char>(s_[pos]);
    const size_t len = b < 0xC2 ? 1 : b <= 0xDF ? 2 : b <= 0xEF ? 3 : b <= 0xF4 ? 4 : 1;
    if (pos + len > s_.size()) return pos + 1;
    for (size_t i = 1; i < len; ++i)
      if (!IsContinuation(s_[pos + i])) return pos + 1;
    return pos + len;
  }
  // Start of the character that ends at `pos` (> 0).
  size_t Previous(size_t pos) const {
    size_t q = pos - 1;
    for (int k = 0; k < 3 && q > 0 && IsContinuation(s_[q]); ++k) --q;
    return Next(q) == pos ? q : pos - 1;
  }

  bool StartsAt(size_t pos, string_view w) const { return s_.substr(pos, w.size()) == w; }
  bool EndsAt(size_t pos, string_view w) const { return pos >= w.size() && s_.substr(pos - w.size(), w.size()) == w; }
  // An English word or phrase at [begin, begin + size), in any letter case,
  // with no letter right before or after it.
  bool WordAt(size_t begin, string_view w) const {
    if (begin + w.size() > s_.size()) return false;
    for (size_t i = 0; i < w.size(); ++i)
      if (Lower(s_[begin + i]) != w[i]) return false;
    return (begin == 0 || !IsLetter(s_[begin - 1])) && !IsLetter(At(begin + w.size()));
  }
  bool EnglishWordEndsAt(size_t pos, string_view w) const { return pos >= w.size() && WordAt(pos - w.size(), w); }

  template <size_t N>
  bool StartsWithAny(size_t pos, const string_view (&words)[N]) const {
    for (string_view w : words)
      if (StartsAt(pos, w)) return true;
    return false;
  }
  template <size_t N>
  bool EndsWithAny(size_t pos, const string_view (&words)[N]) const {
    for (string_view w : words)
      if (EndsAt(pos, w)) return true;
    return false;
  }
  template <size_t N>
  bool EnglishWordStartsAny(size_t pos, const string_view (&words)[N]) const {
    if (!IsLetter(At(pos))) return false;
    for (string_view w : words)
      if (WordAt(pos, w)) return true;
    return false;
  }
  template <size_t N>
  bool EnglishWordEndsAny(size_t pos, const string_view (&words)[N]) const {
    if (pos == 0 || !IsLetter(s_[pos - 1])) return false;
    for (string_view w : words)
      if (EnglishWordEndsAt(pos, w)) return true;
    return false;
  }

  bool CodeWordEndsAt(size_t pos) const {
    return EndsWithAny(pos, kCodeWords) || EnglishWordEndsAny(pos, kEnglishCodeWords);
  }
  bool CodeWordStartsAt(size_t pos) const {
    return StartsWithAny(pos, kCodeWords) || EnglishWordStartsAny(pos, kEnglishCodeWords);
  }
  bool IsSeparator(size_t begin, size_t end) const {
    for (string_view w : kSeparators)
      if (w.size() == end - begin && StartsAt(begin, w)) return true;
    return false;
  }
  // A clause ends at the character [begin, end); a full stop ends one
  // unless a letter or digit follows it (a domain, a version).
  bool IsBreak(size_t begin, size_t end) const {
    if (s_[begin] == '.') return !IsAlnum(At(end));
    for (string_view w : kBreaks)
      if (w.size() == end - begin && StartsAt(begin, w)) return true;
    return false;
  }
  bool IsBlank(size_t pos) const { return At(pos) == ' ' || At(pos) == '\t' || StartsAt(pos, "　"); }
  size_t SkipBlanks(size_t pos) const {
    while (pos < s_.size() && IsBlank(pos)) pos = Next(pos);
    return pos;
  }
  size_t SkipBlanksBack(size_t pos) const {
    while (pos > 0) {
      const size_t q = Previous(pos);
      if (!IsBlank(q)) break;
      pos = q;
    }
    return pos;
  }
  size_t SkipSeparatorsBack(size_t pos) const {
    while (pos > 0) {
      const size_t q = Previous(pos);
      if (!IsSeparator(q, pos)) break;
      pos = q;
    }
    return pos;
  }
  size_t RunEnd(size_t pos) const {
    while (pos < s_.size() && IsDigit(s_[pos])) ++pos;
    return pos;
  }

 private:
  string_view s_;
};

// A number as written: one run of digits, or two runs read as one code.
struct Number {
  size_t begin = 0, end = 0;              // the first run
  size_t secondBegin = 0, secondEnd = 0;  // the second run of a two-group code; empty otherwise
  size_t Digits() const { return (end - begin) + (secondEnd - secondBegin); }
  size_t Last() const { return secondEnd ? secondEnd : end; }
};

// Runs of digits joined by "-", ".", ":", "/", "~" or a thousands ","
// ("2026-12-13", "08:15", "66.00", "1,280.00", "123-456").
struct Chain {
  size_t begin = 0, end = 0;
  size_t firstEnd = 0, secondBegin = 0;
  int runs = 1;
  bool dashesOnly = true;
  bool Single() const { return runs == 1; }
  size_t Length() const { return end - begin; }
};

class Reader {
 public:
  explicit Reader(string_view sms) : t_(sms) { FindTags(); }

  std::string Code() {
    for (size_t pos = 0; pos < t_.Size();) {
      if (!IsDigit(t_.At(pos))) {
        ++pos;
        continue;
      }
      if (!firstRun_) firstRun_ = Number{pos, t_.RunEnd(pos)};
      pos = ReadGroupsFrom(pos);
    }
    const std::optional<Number>& pick = labelled_ ? labelled_ : unlabelled_ ? unlabelled_ : firstRun_;
    if (!pick) return {};
    std::string code(t_.Slice(pick->begin, pick->end));
    if (pick->secondEnd) code += t_.Slice(pick->secondBegin, pick->secondEnd);
    return code;
  }

 private:
  Chain ChainFrom(size_t pos) const {
    Chain c;
    c.begin = pos;
    c.end = c.firstEnd = t_.RunEnd(pos);
    size_t lastRun = c.end - c.begin;
    for (;;) {
      const char j = t_.At(c.end);
      size_t joiner = 0;
      if (j == '-' || j == '.' || j == ':' || j == '/' || j == '~' || j == ',')
        joiner = 1;
      else if (t_.StartsAt(c.end, "：") || t_.StartsAt(c.end, "～") || t_.StartsAt(c.end, "－"))
        joiner = 3;
      if (!joiner || !IsDigit(t_.At(c.end + joiner))) break;
      const size_t next = c.end + joiner, nextEnd = t_.RunEnd(next);
      // A comma joins thousands only ("1,280"); "123456,10分钟" is two numbers.
      if (j == ',' && (lastRun > 3 || nextEnd - next != 3)) break;
      if (c.runs == 1) c.secondBegin = next;
      c.dashesOnly = c.dashesOnly && j == '-';
      ++c.runs;
      lastRun = nextEnd - next;
      c.end = nextEnd;
    }
    return c;
  }

  static bool GroupSized(size_t n) { return n == 3 || n == 4; }

  // Reads the numbers that start at `pos`, single blanks between them
  // included ("123 456", "138 0013 8000"); returns where reading goes on.
  size_t ReadGroupsFrom(size_t pos) {
    const Chain first = ChainFrom(pos);
    Chain second;
    int members = 1;
    bool allSingle = first.Single();
    size_t end = first.end;
    while (t_.At(end) == ' ' && IsDigit(t_.At(end + 1))) {
      const Chain c = ChainFrom(end + 1);
      if (members == 1) second = c;
      ++members;
      allSingle = allSingle && c.Single();
      end = c.end;
    }
    if (members >= 3 && allSingle) return end;  // a phone or card number written in groups
    if (members == 2 && allSingle && GroupSized(first.Length()) && GroupSized(second.Length())) {
      // "482 913" is one code; "4821 2026年" is a code and a year.
      const Number pair{first.begin, first.end, second.begin, second.end};
      if (!InTag(pair.begin) && !Excluded(pair)) {
        Consider(pair);
        return end;
      }
    }
    if (members <= 2) {
      ConsiderChain(first);
      if (members == 2) ConsiderChain(second);
      return end;
    }
    // Three or more chains of which some hold joiners: each on its own.
    for (size_t p = pos; p < end;) {
      const Chain c = ChainFrom(p);
      ConsiderChain(c);
      p = c.end < end ? c.end + 1 : end;
    }
    return end;
  }

  void ConsiderChain(const Chain& c) {
    if (c.Single()) {
      Consider(Number{c.begin, c.end});
    } else if (c.runs == 2 && c.dashesOnly && GroupSized(c.firstEnd - c.begin) && GroupSized(c.end - c.secondBegin)) {
      Consider(Number{c.begin, c.firstEnd, c.secondBegin, c.end});
    }
    // Any other chain is a date, a time, an amount, a version or a number to call.
  }

  void Consider(const Number& n) {
    const size_t digits = n.Digits();
    if (digits < 3 || digits > 12) return;
    if (InTag(n.begin) || Excluded(n)) return;
    const size_t context = ContextStart(n.begin);
    const int distance = LabelDistance(context, n.Last());
    if (distance >= 0) {
      if (!labelled_ || distance < labelDistance_) {
        labelled_ = n;
        labelDistance_ = distance;
      }
      return;
    }
    if (digits < 4 || digits > 8) return;
    static constexpr int kRank[] = {0, 0, 0, 0, 1, 2, 0, 4, 3};  // by digits: 6, then 4, 5, 8, 7
    const int rank = kRank[digits];
    if (!unlabelled_ || rank < unlabelledRank_) {
      unlabelled_ = n;
      unlabelledRank_ = rank;
    }
  }

  // Where the text before a number starts: before a letter prefix such as
  // Google's "G-" or Facebook's "FB-".
  size_t ContextStart(size_t begin) const {
    if (begin < 2 || t_.At(begin - 1) != '-' || !IsUpper(t_.At(begin - 2))) return begin;
    size_t k = begin - 2;
    while (k > 0 && begin - 1 - k < 3 && IsUpper(t_.At(k - 1))) --k;
    return k > 0 && IsLetter(t_.At(k - 1)) ? begin : k;
  }

  bool Excluded(const Number& n) const {
    const size_t begin = n.begin, end = n.Last();
    // Glued to a letter: a train number (G1234), a unit (5min), an ordinal
    // (13th), a hash or an alphanumeric code.
    const char after = t_.At(end), before = begin ? t_.At(begin - 1) : '\0';
    if (IsLetter(after) || IsLetter(before)) return true;
    // Masked digits (138****8000), a link or a fraction, an e-mail address.
    for (char c : {'*', '/', '\\', '@'})
      if (after == c || before == c) return true;
    if (t_.StartsAt(end, "＊") || t_.EndsAt(begin, "＊") || t_.StartsAt(end, "×")) return true;
    // A domain or a version: 4399.com, v2.3.
    if ((after == '.' && IsAlnum(t_.At(end + 1))) || (before == '.' && begin >= 2 && IsAlnum(t_.At(begin - 2))))
      return true;
    const size_t a = t_.SkipBlanks(end);
    if ((t_.StartsWithAny(a, kUnitsAfter) && !t_.StartsWithAny(a, kNotUnits)) ||
        t_.EnglishWordStartsAny(a, kEnglishUnitsAfter))
      return true;
    const size_t context = ContextStart(begin);
    const size_t b = t_.SkipBlanksBack(context);
    if (t_.EndsWithAny(b, kSignsBefore) || t_.EnglishWordEndsAny(b, kEnglishSignsBefore)) return true;
    const size_t r = t_.SkipSeparatorsBack(context);
    if (t_.EndsWithAny(r, kReferencesBefore) || t_.EnglishWordEndsAny(r, kEnglishReferencesBefore)) return true;
    // A mainland mobile number.
    return !n.secondEnd && end - begin == 11 && t_.At(begin) == '1';
  }

  // How far the nearest code word that labels the number stands from it in
  // the same clause, in characters (separators not counted), doubled; one
  // more when the word follows the number, so on a tie "验证码：4821" wins
  // over "4821验证码". -1 when no word labels it.
  int LabelDistance(size_t before, size_t after) const {
    int best = -1;
    int distance = 0;
    size_t p = before;
    for (int steps = 0; steps <= kLabelReach && p > 0; ++steps) {
      if (t_.CodeWordEndsAt(p)) {
        best = 2 * distance;
        break;
      }
      const size_t q = t_.Previous(p);
      if (IsDigit(t_.At(q)) || t_.IsBreak(q, p)) break;
      if (!t_.IsSeparator(q, p)) ++distance;
      p = q;
    }
    distance = 0;
    p = after;
    for (int steps = 0; steps <= kLabelReach && p < t_.Size(); ++steps) {
      if (best >= 0 && 2 * distance + 1 >= best) break;
      if (t_.CodeWordStartsAt(p)) {
        best = 2 * distance + 1;
        break;
      }
      const size_t q = t_.Next(p);
      if (IsDigit(t_.At(p)) || t_.IsBreak(p, q)) break;
      if (!t_.IsSeparator(p, q)) ++distance;
      p = q;
    }
    return best;
  }

  // The sender tag: "【…】" or "[…]" at the start of the SMS (after blanks
  // and an Android "<#>"), or at its end unless a code word labels it
  // ("验证码【123456】").
  void FindTags() {
    size_t p = t_.SkipBlanks(0);
    if (t_.StartsAt(p, "<#>")) p = t_.SkipBlanks(p + 3);
    if (const size_t close = TagCloseFrom(p)) head_ = {p, close};

    size_t end = t_.Size();
    while (end > 0) {
      const size_t q = t_.Previous(end);
      if (!t_.IsBlank(q) && t_.At(q) != '\n' && t_.At(q) != '\r') break;
      end = q;
    }
    if (!(t_.EndsAt(end, "】") || t_.EndsAt(end, "]"))) return;
    size_t q = t_.Previous(end);
    for (int steps = 0; steps <= kTagReach && q > 0; ++steps) {
      q = t_.Previous(q);
      if (t_.StartsAt(q, "【") || t_.At(q) == '[') {
        if (!t_.CodeWordEndsAt(t_.SkipSeparatorsBack(q))) tail_ = {q, end};
        return;
      }
      if (t_.At(q) == '\n' || t_.StartsAt(q, "】") || t_.At(q) == ']') return;
    }
  }
  // End of the tag that opens at `p`, or 0.
  size_t TagCloseFrom(size_t p) const {
    if (!(t_.StartsAt(p, "【") || t_.At(p) == '[')) return 0;
    size_t q = t_.Next(p);
    for (int steps = 0; steps <= kTagReach && q < t_.Size(); ++steps) {
      if (t_.StartsAt(q, "】") || t_.At(q) == ']') return t_.Next(q);
      if (t_.At(q) == '\n' || t_.StartsAt(q, "【") || t_.At(q) == '[') return 0;
      q = t_.Next(q);
    }
    return 0;
  }
  bool InTag(size_t pos) const {
    return (pos >= head_.first && pos < head_.second) || (pos >= tail_.first && pos < tail_.second);
  }

  Text t_;
  std::pair<size_t, size_t> head_{0, 0}, tail_{0, 0};
  std::optional<Number> firstRun_, labelled_, unlabelled_;
  int labelDistance_ = 0;
  int unlabelledRank_ = 0;
};

}  // namespace

std::string ReadSmsCode(std::string_view sms) { return Reader(sms).Code(); }

}  // namespace lanxi::protocol
