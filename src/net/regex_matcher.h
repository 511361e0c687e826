#pragma once
// Runs one regular expression over one text and hands out the matches and
// their groups. The expression syntax is the familiar Perl/JavaScript one
// (character classes, "{m,n}" repetition, lazy quantifiers, groups); the
// engine is PCRE2 with UTF-8 patterns and subjects.
//
// Options of a run: case-insensitive unless caseSensitive; "^" and "$" match at
// line breaks when multiline; every match or only the first by `global`.
// "." never matches a line feed. With quoteMarker, each "#引号" in the pattern
// (any letter case) stands for a double quote.
//
// Indexes given to the accessors are 1-based. Positions handed out are 0-based
// byte offsets in the GBK form of the subject: the character index of the
// match start is taken as a 1-based GBK byte position and the text is searched
// for from there (case-insensitively for ASCII letters unless the run was case
// sensitive). A character never takes less than one GBK byte, so the search
// starts at or before the match and finds it unless the same text also occurs
// in between.
//
// Matching takes time linear in the subject for the client's patterns: the
// subject is checked for well-formed UTF-8 once per run (bytes that are not
// UTF-8 separate runs of text that are matched on their own, and no match
// crosses them), and the pattern is compiled to machine code where the
// platform allows.
//
// Nothing here throws: an invalid pattern makes Execute return false and every
// accessor give empty text, an index past the end gives empty text and
// position 0. One instance belongs to one thread; separate instances on
// separate threads share nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanxi {

class RegexMatcher {
 public:
  // Returns false when the pattern does not compile or the run fails (it
  // would take too long); true otherwise, also when nothing matched.
  bool Execute(std::string_view pattern, std::string_view subject, bool caseSensitive = false, bool multiline = true,
               bool global = true, bool quoteMarker = false);
  // Nothing to prepare: every run sets itself up.
  void Initialize() {}
  // The pattern of the last run (after "#引号" replacement); empty before the first.
  std::string Pattern() const { return pattern_; }
  // The last subject with the matches of the last run replaced. In the
  // replacement "$1".."$99" stand for a group, "$&" for the match, "$`" for the
  // text before it, "$'" for the text after it and "$$" for "$"; anything
  // else is literal. Empty text when the last run failed or there was none.
  std::string Replace(std::string_view replacement = "") const;
  int MatchCount() const { return static_cast<int>(matches_.size()); }
  std::string MatchText(int index, int* position = nullptr) const;
  std::string SubMatchText(int matchIndex, int groupIndex, int* position = nullptr) const;
  // Number of groups of the first match (0 when nothing matched).
  int SubMatchCount() const;

 private:
  struct Match {
    size_t begin = 0, end = 0;  // byte range in subject_
    size_t charIndex = 0;       // characters of subject_ before begin
    std::vector<std::optional<std::pair<size_t, size_t>>> groups;  // unset groups are empty
  };
  int GbkPosition(const std::string& text, size_t charIndex) const;

  std::string pattern_;
  std::string subject_;
  bool caseSensitive_ = false;
  bool ok_ = false;
  std::vector<Match> matches_;
  mutable std::string gbkSubject_;  // GBK form of subject_, made when a position is first asked for
  mutable bool gbkSubjectReady_ = false;
};

}  // namespace lanxi
