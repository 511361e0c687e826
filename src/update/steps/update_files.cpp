/*
 * Performs the file steps of a self-update inside the run directory: it clears leftovers, sets the
 * running executable aside as exeName + ".gx", creates the staging folder, moves the staged
 * executable over the live name, and restores the old executable. Running SetAsideExecutable
 * before InstallExecutable leaves the ".gx" copy that RestoreExecutable can put back. Every path
 * is built with JoinPath.
 */
#include "update/steps/update_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace lanxi::update {

namespace fs = std::filesystem;

// Adds a slash only when dir lacks one: ("/opt/x", "a") and ("/opt/x/", "a") both give "/opt/x/a";
// an empty dir gives the bare name.
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

void RemoveUpdateLeftovers(const std::string& runDir, const std::string& exeName) {
  std::error_code ec;
  for (const char* name : {kPackageName, kPartialPackageName, kSignatureName, kLegacyOldExecutable})
    fs::remove(JoinPath(runDir, name), ec);
  if (!exeName.empty()) fs::remove(JoinPath(runDir, exeName + kOldSuffix), ec);
  fs::remove_all(JoinPath(runDir, kStagingName), ec);
}

bool RunDirWritable(const std::string& runDir) {
  return !runDir.empty() && ::access(runDir.c_str(), W_OK | X_OK) == 0;
}

bool SetAsideExecutable(const std::string& runDir, const std::string& exeName, std::string* error) {
  const std::string exe = JoinPath(runDir, exeName);
  const std::string old = JoinPath(runDir, exeName + kOldSuffix);
  ::unlink(old.c_str());  // a leftover that survived the start-up clean-up
  if (::link(exe.c_str(), old.c_str()) == 0) return true;
  int linkError = errno;
  // Only these errors, which mean no hard link can be made here, fall back to moving the
  // executable itself; after that rename the live name is empty until InstallExecutable fills it.
  if (linkError == EPERM || linkError == ENOTSUP || linkError == EXDEV || linkError == EMLINK ||
      linkError == ENOSYS) {
    if (::rename(exe.c_str(), old.c_str()) == 0) return true;
    linkError = errno;
  }
  if (error) *error = std::strerror(linkError);
  return false;
}

bool RestoreExecutable(const std::string& runDir, const std::string& exeName) {
  const std::string exe = JoinPath(runDir, exeName);
  const std::string old = JoinPath(runDir, exeName + kOldSuffix);
  struct stat st, current;
  if (::stat(old.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // Still the same file under both names (nothing was installed): rename
    // would leave both names, so the extra one is removed instead.
    if (::stat(exe.c_str(), &current) == 0 && current.st_dev == st.st_dev && current.st_ino == st.st_ino)
      {
      ::unlink(old.c_str());
      return true;
    }
    if (::rename(old.c_str(), exe.c_str()) == 0) return true;
  }
  // When there is no ".gx" or its rename failed, success means a regular file still sits under
  // exeName.
  return ::stat(exe.c_str(), &current) == 0 && S_ISREG(current.st_mode);
}

bool InstallExecutable(const std::string& stagedFile, const std::string& runDir, const std::string& exeName,
                       std::string* error) {
  struct stat st;
  if (::lstat(stagedFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = "the package holds no file " + exeName;
    return false;
  }
  if (::chmod(stagedFile.c_str(), 0755) != 0 ||
      ::rename(stagedFile.c_str(), JoinPath(runDir, exeName).c_str()) != 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  return true;
}

std::string MakeStagingFolder(const std::string& runDir) {
  const std::string dir = JoinPath(runDir, kStagingName);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (::mkdir(dir.c_str(), 0700) != 0) return {};
  return dir;
}

}  // namespace lanxi::update
