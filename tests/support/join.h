#pragma once
// Texts joined into one, for comparing lists in a single readable assertion.
#include <string>
#include <vector>

namespace lanxi::testing {

// The texts of `v` in order, `sep` between each two.
inline std::string Join(const std::vector<std::string>& v, const char* sep = ",") {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : sep) + s;
  return out;
}

}  // namespace lanxi::testing
