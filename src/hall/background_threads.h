#pragma once
// Threads started by the hall for one job or for its whole life (the workers
// of the first activation, the public docking load). Each runs with its own
// cancellation token; finished ones are cleaned up when the next one starts,
// the rest are stopped and joined when the owner goes.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "core/cancel.h"
#include "core/timing.h"

namespace lanxi {

// The loop of an endless worker: runs `pass` again and again with the pause
// Timings().*pause after each (read afresh each time), until `token` is
// stopped or a pass or pause reports a stop (false).
void RunEndlessPasses(const CancelToken& token, int Timing::*pause, const std::function<bool()>& pass);

class BackgroundThreads {
 public:
  BackgroundThreads() = default;
  BackgroundThreads(const BackgroundThreads&) = delete;
  BackgroundThreads& operator=(const BackgroundThreads&) = delete;
  ~BackgroundThreads() { StopAll(); }

  // Runs `body` on a new thread. Any thread may call it. The result is the
  // thread's token: stopping it asks that one thread to end.
  CancelToken Start(std::function<void(const CancelToken&)> body);
  // Asks every thread to stop and waits for all of them. A thread blocked in
  // a call to the GUI thread gives the call up when stopped (ui::OnGui), so
  // this ends even on the GUI thread.
  void StopAll();
  // Threads started and not yet finished.
  int Running() const;

 private:
  struct Entry {
    WorkerThread thread;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  };
  mutable std::mutex mutex_;
  std::list<Entry> entries_;
};

}  // namespace lanxi
