#include "core/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <string>
#include <utility>

namespace lanxi::gbk {
namespace {

// iconv descriptors are not safe to share between threads; each thread keeps
// its own, opened on first use.
struct DescriptorCache {
  std::map<std::pair<std::string, std::string>, iconv_t> open;
  ~DescriptorCache() {
    for (auto& [key, cd] : open)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

iconv_t Descriptor(const char* from, const char* to) {
  thread_local DescriptorCache cache;
  auto key = std::make_pair(std::string(from), std::string(to));
  auto it = cache.open.find(key);
  if (it != cache.open.end()) {
    iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    return it->second;
  }
  iconv_t cd = iconv_open(to, from);
  cache.open.emplace(key, cd);
  return cd;
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::string Convert(std::string_view bytes, const char* from, const char* to, std::string_view replacement) {
  std::string out;
  if (bytes.empty()) return out;
  iconv_t cd = Descriptor(from, to);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  const bool fromUtf8 = std::string_view(from) == "UTF-8";
  out.reserve(bytes.size() * 2);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buf[1024];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    // Taken before the append below, which may allocate and so change errno.
    const int error = errno;
    out.append(buf, static_cast<size_t>(o - buf));
    if (r != static_cast<size_t>(-1)) continue;
    if (error == E2BIG) continue;
    // EILSEQ (invalid or unconvertible) or EINVAL (incomplete at the end):
    // write the replacement and step over one character of the input.
    out.append(replacement);
    size_t skip = 1;
    if (fromUtf8) {
      // Step over the lead byte and the continuation bytes that belong to it.
      size_t want = Utf8Length(static_cast<unsigned char>(*in));
      while (skip < want && skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
    }
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state.
  char* o = buf;
  size_t oLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(buf, static_cast<size_t>(o - buf));
  return out;
}

std::string ToUtf8(std::string_view gbkBytes) { return Convert(gbkBytes, "GBK", "UTF-8", "\xEF\xBF\xBD"); }

std::string FromUtf8(std::string_view utf8) { return Convert(utf8, "UTF-8", "GBK", "?"); }

std::size_t ByteLength(std::string_view utf8) {
  // ASCII-only texts are the common case and need no conversion.
  bool ascii = true;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  return ascii ? utf8.size() : FromUtf8(utf8).size();
}

}  // namespace lanxi::gbk
