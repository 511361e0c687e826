#pragma once
// The start of the new executable after an update, with its health check.
//
// The old process starts the new executable as a process of its own and
// waits for it to say that its login window is up. The report travels over a
// pipe: the new process finds the pipe's write end on the descriptor named
// by LANXI_UPDATE_REPORT_FD (3) and writes the line "up\n" to it. The new
// process is also told the version it was updated to (LANXI_UPDATED_TO), so
// that it never updates to that version again in this start. A process that
// ends, or stays silent for the whole wait, failed: it is killed, and the
// caller puts the old executable back.
#include <string>
#include <vector>

namespace lanxi::update {

inline constexpr const char* kReportFdVariable = "LANXI_UPDATE_REPORT_FD";
inline constexpr const char* kUpdatedToVariable = "LANXI_UPDATED_TO";
inline constexpr int kReportFd = 3;
inline constexpr const char* kReportLine = "up\n";

enum class StartReport {
  Up,          // the new process runs and reported its window up
  Exited,      // it ended (or closed the pipe) without the report
  Silent,      // no report within the wait; it was killed
  NotStarted,  // it could not be started at all (not executable, another architecture)
};

struct StartResult {
  StartReport report = StartReport::NotStarted;
  std::string detail;  // why, for the diagnostic output; empty when Up
};

// Starts `path` with the arguments `args` (the program name excluded) and
// the environment of this process plus the two variables above, then waits
// up to `timeoutMs` for the report. Blocks the calling thread.
StartResult StartAndAwaitReport(const std::string& path, const std::vector<std::string>& args,
                                const std::string& updatedTo, int timeoutMs);

// The new process's side, called once its login window is up: writes the
// report when this process was started by an update and forgets the request
// (the variable is removed, the descriptor closed). False when nothing was asked.
bool ReportWindowUp();

// The version this process was started to by an update; empty for an
// ordinary start. Read once at start-up; the variable is removed, so a
// process started from this one does not inherit it.
std::string TakeUpdatedToVersion();

}  // namespace lanxi::update
