#include "update/steps/restart.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace lanxi::update {

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// This process's environment without the variables `extra` sets, plus `extra`.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& x : extra) replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (auto& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// Ends the child (when it still runs) and collects it.
void Reap(pid_t pid, bool kill) {
  if (kill) ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// How a collected child ended, from its wait status.
std::string HowItEnded(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "ended without a report";
}

}  // namespace

StartResult StartAndAwaitReport(const std::string& path, const std::vector<std::string>& args,
                                const std::string& updatedTo, int timeoutMs) {
  StartResult result;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    result.detail = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  Fd readEnd(ends[0]);
  // Moved above the low descriptors, so that the dup2 onto kReportFd in the
  // child always copies (a copy onto itself would keep close-on-exec).
  Fd writeEnd(::fcntl(ends[1], F_DUPFD_CLOEXEC, 10));
  ::close(ends[1]);
  if (writeEnd.get() < 0) {
    result.detail = std::string("fcntl: ") + std::strerror(errno);
    return result;
  }

  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = ChildEnvironment({std::string(kReportFdVariable) + "=" + std::to_string(kReportFd),
                                                   std::string(kUpdatedToVariable) + "=" + updatedTo});
  std::vector<char*> argvp = Pointers(argv), envp = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), kReportFd);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argvp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  writeEnd.Close();  // the child holds the only write end now: its end is the pipe's end
  if (rc != 0) {
    result.detail = std::strerror(rc);
    return result;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string received;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      Reap(pid, true);
      result.report = StartReport::Silent;
      result.detail = "no report within " + std::to_string(timeoutMs) + " ms";
      return result;
    }
    pollfd p{readEnd.get(), POLLIN, 0};
    // Short rounds: a child that ends while a descendant keeps the pipe open
    // is still seen by waitpid.
    const int ready = ::poll(&p, 1, static_cast<int>(left < 100 ? left : 100));
    if (ready > 0) {
      char buffer[64];
      const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
      if (n > 0) {
        received.append(buffer, static_cast<size_t>(n));
        if (received.find(kReportLine) != std::string::npos) {
          result.report = StartReport::Up;
          return result;  // the new client goes on; this process leaves it alone
        }
        if (received.size() > 1024) received.erase(0, received.size() - 16);
        continue;
      }
      if (n == 0) {  // every write end closed: the child ended or gave up the pipe
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 10 && !ended; ++i) {  // an ending child closes the pipe just before it is done
          ended = ::waitpid(pid, &status, WNOHANG) == pid;
          if (!ended) ::usleep(10000);
        }
        if (!ended) Reap(pid, true);
        result.report = StartReport::Exited;
        result.detail = ended ? HowItEnded(status) : std::string("ended without a report");
        return result;
      }
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      result.report = StartReport::Exited;
      result.detail = HowItEnded(status);
      return result;
    }
  }
}

bool ReportWindowUp() {
  const char* value = std::getenv(kReportFdVariable);
  if (!value) return false;
  const int fd = std::atoi(value);
  ::unsetenv(kReportFdVariable);
  struct stat st;
  // Only a pipe is written to: a stray variable never sends bytes into a file.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  const std::string line = kReportLine;
  // An old process that is gone already must not take this one with it.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::sigaction(SIGPIPE, &before, nullptr);
  ::close(fd);
  return ok;
}

std::string TakeUpdatedToVersion() {
  static const std::string version = [] {
    const char* value = std::getenv(kUpdatedToVariable);
    std::string v = value ? value : "";
    ::unsetenv(kUpdatedToVariable);
    return v;
  }();
  return version;
}

}  // namespace lanxi::update
