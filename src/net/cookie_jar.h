#pragma once
// The cookie jar of one WebRequest. Its text form is the one callers see:
// "; " in front, each cookie as name=value followed by "; " ("; a=1; b=2; ",
// the empty jar "; "). A cookie is known by the text before its first "=";
// items without "=" (left by a caller's jar text) are kept but have no name.
// Insertion order is kept; a replaced cookie keeps its place.
//
// Lookups by name go through a hash index, so taking in or reading a cookie
// costs the same for a jar of ten cookies as for one of thousands. Each cookie
// remembers the host that set it (empty for cookies the caller put in by
// hand): HeaderFor(host) sends a host only its own cookies and the caller's.
//
// The jar holds at most `maxCount` cookies and `maxBytes` bytes of item text;
// past either the oldest cookies go.
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lanxi {

class CookieJar {
 public:
  CookieJar();
  CookieJar(const CookieJar& other);
  CookieJar& operator=(const CookieJar& other);

  // Replaces the whole jar with the items of a jar text (the "; "-separated
  // items between the leading "; " and the trailing "; "), all by hand.
  void Assign(std::string_view jarText);
  // The jar text.
  std::string Text() const;
  size_t TextLength() const { return textLength_; }
  // The items without the leading and trailing "; " ("a=1; b=2").
  std::string Items() const;
  // The cookies to send to `host` (lower case, no port), "a=1; b=2".
  std::string HeaderFor(std::string_view host) const;

  // The held "name=value" of a cookie, or nullptr.
  const std::string* Find(std::string_view name) const;
  // Puts "name=value" (`piece` holds an "=") in place of the held cookie of
  // that name or at the end; `host` is the host that set it, empty by hand.
  // True when the jar changed.
  bool Put(std::string_view piece, std::string_view host);
  // Removes the cookie of that name; true when there was one.
  bool Remove(std::string_view name);

  void SetCaps(size_t maxCount, size_t maxBytes);

 private:
  struct Item {
    std::string text;  // "name=value", or an item without "="
    std::string host;  // host that set it; empty: put in by hand
    size_t nameLength = std::string::npos;  // npos: no name
    std::string_view Name() const { return std::string_view(text).substr(0, nameLength); }
  };
  using List = std::list<Item>;

  void Clear();
  void Append(Item item);
  void Erase(List::iterator it);
  void Reindex();
  void Trim();

  List items_;
  std::unordered_map<std::string_view, List::iterator> index_;  // first item of each name
  size_t textLength_ = 2;
  size_t itemBytes_ = 0;
  bool duplicates_ = false;  // a name occurs more than once (from Assign)
  size_t maxCount_;
  size_t maxBytes_;
};

}  // namespace lanxi
