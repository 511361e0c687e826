#include "update/steps/restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lanxi::update {

bool ExecExecutable(const std::string& path, const std::vector<std::string>& args, std::string* error) {
  std::vector<std::string> all;
  all.reserve(args.size() + 1);
  all.push_back(path);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  ::execv(path.c_str(), argv.data());
  if (error) *error = std::strerror(errno);
  return false;
}

}  // namespace lanxi::update
