#pragma once
// The files of a self-update in the run directory (the folder of the running
// executable) and the steps that move them. Everything happens in the run
// directory: the package is downloaded there, extracted into a private
// staging folder there, and the new executable is moved from that folder
// into place by rename, so the executable's path always names either the
// old or the new client, never a half-written file.
#include <string>

namespace lanxi::update {

// Names inside the run directory.
inline constexpr const char* kPackageName = "岚汐客户端.zip";         // the downloaded package
inline constexpr const char* kPartialPackageName = "岚汐客户端.zip.part";  // the package while it downloads
inline constexpr const char* kSignatureName = "岚汐客户端.zip.sig";   // its detached signature (web host path too)
inline constexpr const char* kLegacyOldExecutable = "岚汐客户端.exe.gx";  // the old executable of the Windows build
inline constexpr const char* kStagingName = ".lanxi-update-staging";  // private extraction folder
inline constexpr const char* kOldSuffix = ".gx";                      // the old executable: exeName + ".gx"
// The package's version entry: a file at the archive's root holding the
// release's dotted version ("6.7", a line break after it allowed, at most
// kMaxVersionEntryBytes). It is part of the signed archive, so the version
// it names is as genuine as the executable beside it.
inline constexpr const char* kVersionEntryName = "VERSION";
inline constexpr int kMaxVersionEntryBytes = 64;

std::string JoinPath(const std::string& dir, const std::string& name);

// Deletes every update leftover: the package (also half-downloaded), the
// signature, the staging folder, "岚汐客户端.exe.gx" and exeName + ".gx";
// failures are ignored. Run at every start.
void RemoveUpdateLeftovers(const std::string& runDir, const std::string& exeName);

// True when files can be created and renamed in the run directory (false for
// a system-wide install such as /usr/bin, where the package manager updates).
bool RunDirWritable(const std::string& runDir);

// Sets the running executable aside as exeName + ".gx". The old executable is
// linked under that name, so the executable's own path keeps naming a
// runnable client while the update runs (a crash or power loss during the
// download leaves it in place). Where the file system has no hard links, it
// is renamed. False when neither works; nothing is changed then.
bool SetAsideExecutable(const std::string& runDir, const std::string& exeName, std::string* error = nullptr);

// Puts the old executable back: renames exeName + ".gx" over exeName. When
// ".gx" is gone (removed by a clean-up) while exeName exists, there is
// nothing to do. False only when no executable is left in place afterwards.
bool RestoreExecutable(const std::string& runDir, const std::string& exeName);

// Moves `stagedFile` (inside the staging folder) over runDir/exeName by one
// rename, after making it executable (0755). False with a reason otherwise;
// the old executable is then untouched.
bool InstallExecutable(const std::string& stagedFile, const std::string& runDir, const std::string& exeName,
                       std::string* error = nullptr);

// Creates a fresh, empty staging folder (mode 0700) in the run directory and
// returns its path; empty on failure.
std::string MakeStagingFolder(const std::string& runDir);

}  // namespace lanxi::update
