#pragma once
// The restart into the new executable.
#include <string>
#include <vector>

namespace lanxi::update {

// Replaces the running process by `path` with the arguments `args` (the
// program name excluded). Returns only when that failed, with false and the
// reason in `error`.
bool ExecExecutable(const std::string& path, const std::vector<std::string>& args, std::string* error = nullptr);

}  // namespace lanxi::update
