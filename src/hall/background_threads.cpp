/*
 * Runs the hall's endless workers and one-shot jobs on threads. RunEndlessPasses alternates a pass
 * with a pause. BackgroundThreads keeps one entry per thread, and each thread raises its entry's
 * shared done flag when its body returns.
 */
#include "hall/background_threads.h"

#include "ui/gui_thread.h"

namespace lanxi {

void RunEndlessPasses(const CancelToken& token, int Timing::*pause, const std::function<bool()>& pass) {
  while (!token.StopRequested()) {
    if (!pass()) return;
    if (!ui::PumpDelay(Timings().*pause)) return;
  }
}

CancelToken BackgroundThreads::Start(std::function<void(const CancelToken&)> body) {
  std::list<Entry> finished;
  std::lock_guard lock(mutex_);
  // Ended threads are moved into `finished` under the lock. Because `finished` is declared before
  // the lock, the lock is released before their joins run.
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto next = std::next(it);
    if (it->done->load()) finished.splice(finished.end(), entries_, it);
    it = next;
  }
  Entry& e = entries_.emplace_back();
  e.thread.Start([body = std::move(body), done = e.done](const CancelToken& token) {
    struct MarkDone {
      std::atomic<bool>* d;
      // Raised from a destructor, so the flag is set however `body` returns.
      ~MarkDone() { *d = true; }
    } mark{done.get()};
    if (body) body(token);
  });
  return e.thread.Token();
  // `finished` joins its threads (already ended) as it goes out of scope.
}

void BackgroundThreads::StopAll() {
  std::list<Entry> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(entries_);
  }
  // Every thread is asked to stop before any join, so they wind down side by side instead of one
  // after another.
  for (auto& e : all) e.thread.Stop();
  for (auto& e : all) e.thread.StopAndJoin();
}

int BackgroundThreads::Running() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& e : entries_) n += e.done->load() ? 0 : 1;
  return n;
}

}  // namespace lanxi
