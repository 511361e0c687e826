/*
 * Keeps a jar's cookies in a list in insertion order, with a hash index from each name to its
 * first list item. The index keys are string_views into the items' own text, so every change to an
 * item's text goes through Append, Erase or Put. Those three keep the index, the running text
 * length and the byte count in step. Assign and Put end in Trim, which drops items from the front
 * until both caps hold.
 */
#include "net/cookie_jar.h"

#include <algorithm>
#include <iterator>

#include "core/config.h"

namespace lanxi {

// Caps come from the app limits, raised to at least 1, so a zero or negative setting still leaves
// room for one cookie.
CookieJar::CookieJar() {
  const Limits limits = AppLimits();
  maxCount_ = static_cast<size_t>(std::max(1, limits.cookieCount));
  maxBytes_ = static_cast<size_t>(std::max(1LL, limits.cookieBytes));
}

// Items are appended afresh instead of copying the index, because the other jar's index holds
// iterators into its own list; the counts and duplicates_ are rebuilt the same way.
CookieJar::CookieJar(const CookieJar& other) : maxCount_(other.maxCount_), maxBytes_(other.maxBytes_) {
  for (const Item& item : other.items_) Append(item);
}

CookieJar& CookieJar::operator=(const CookieJar& other) {
  if (this == &other) return *this;
  Clear();
  maxCount_ = other.maxCount_;
  maxBytes_ = other.maxBytes_;
  for (const Item& item : other.items_) Append(item);
  return *this;
}

void CookieJar::Clear() {
  index_.clear();
  items_.clear();
  textLength_ = 2;
  itemBytes_ = 0;
  duplicates_ = false;
}

// Each item counts as its text plus the two bytes of its trailing "; ". When the name is already
// indexed, emplace keeps the existing entry, so the index always points at the first item of a
// name and the flag records that a second one exists.
void CookieJar::Append(Item item) {
  const size_t eq = item.text.find('=');
  item.nameLength = eq;
  textLength_ += item.text.size() + 2;
  itemBytes_ += item.text.size();
  items_.push_back(std::move(item));
  const auto it = std::prev(items_.end());
  if (it->nameLength == std::string::npos) return;
  if (!index_.emplace(it->Name(), it).second) duplicates_ = true;
}

void CookieJar::Erase(List::iterator it) {
  textLength_ -= it->text.size() + 2;
  itemBytes_ -= it->text.size();
  bool indexed = false;
  if (it->nameLength != std::string::npos) {
    const auto found = index_.find(it->Name());
    if (found != index_.end() && found->second == it) {
      index_.erase(found);
      indexed = true;
    }
  }
  // The name is copied before the item goes, since Name() views the erased item's text.
  const std::string name(it->Name());
  const bool named = it->nameLength != std::string::npos;
  items_.erase(it);
  // A later item of the same name (possible only after Assign) becomes the
  // one a search finds.
  if (indexed && named && duplicates_) {
    for (auto next = items_.begin(); next != items_.end(); ++next) {
      if (next->nameLength != std::string::npos && next->Name() == name) {
        index_.emplace(next->Name(), next);
        break;
      }
    }
  }
}

// Oldest first: with maxCount_ 2 and items a, b, c, only a goes; a byte overflow can remove
// several items.
void CookieJar::Trim() {
  while (!items_.empty() && (items_.size() > maxCount_ || itemBytes_ > maxBytes_)) Erase(items_.begin());
}

void CookieJar::Assign(std::string_view jarText) {
  Clear();
  std::string_view rest = jarText;
  // Both the leading and the trailing "; " are optional, so "; a=1; b=2; " and "a=1; b=2" give the
  // same two items.
  if (rest.substr(0, 2) == "; ") rest.remove_prefix(2);
  if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "; ") rest.remove_suffix(2);
  // The empty text and the bare "; " leave the jar empty; any other text yields at least one item,
  // split at each "; ".
  if (!jarText.empty() && jarText != "; ") {
    for (;;) {
      const size_t sep = rest.find("; ");
      Append(Item{std::string(rest.substr(0, sep)), {}});
      if (sep == std::string_view::npos) break;
      rest.remove_prefix(sep + 2);
    }
  }
  Trim();
}

std::string CookieJar::Text() const {
  std::string out;
  // textLength_ is exactly the size of the result, so the string is built without reallocating.
  out.reserve(textLength_);
  out += "; ";
  for (const Item& item : items_) {
    out += item.text;
    out += "; ";
  }
  return out;
}

std::string CookieJar::Items() const {
  std::string out = Text();
  out.erase(0, 2);
  if (out.size() >= 2) out.erase(out.size() - 2);
  return out;
}

std::string CookieJar::HeaderFor(std::string_view host) const {
  std::string out;
  for (const Item& item : items_) {
    // Cookies put in by hand (empty host) go to every host.
    if (!item.host.empty() && item.host != host) continue;
    if (!out.empty()) out += "; ";
    out += item.text;
  }
  return out;
}

const std::string* CookieJar::Find(std::string_view name) const {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : &it->second->text;
}

bool CookieJar::Put(std::string_view piece, std::string_view host) {
  const size_t eq = piece.find('=');
  if (eq == std::string_view::npos) return false;
  const auto found = index_.find(piece.substr(0, eq));
  if (found == index_.end()) {
    Append(Item{std::string(piece), std::string(host)});
    Trim();
    return true;
  }
  Item& item = *found->second;
  // When only the host differs, the host is still updated, but the result is false because it
  // reports only a change of text.
  if (item.text == piece && item.host == host) return false;
  const bool changed = item.text != piece;
  // The index key views the item's own text: take it out while the text changes.
  const List::iterator it = found->second;
  index_.erase(found);
  textLength_ = textLength_ - item.text.size() + piece.size();
  itemBytes_ = itemBytes_ - item.text.size() + piece.size();
  item.text.assign(piece);
  item.host.assign(host);
  item.nameLength = eq;
  index_.emplace(item.Name(), it);
  Trim();
  return changed;
}

bool CookieJar::Remove(std::string_view name) {
  const auto found = index_.find(name);
  if (found == index_.end()) return false;
  Erase(found->second);
  return true;
}

void CookieJar::SetCaps(size_t maxCount, size_t maxBytes) {
  maxCount_ = std::max<size_t>(1, maxCount);
  maxBytes_ = std::max<size_t>(1, maxBytes);
  Trim();
}

}  // namespace lanxi
