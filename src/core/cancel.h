#pragma once
// Cooperative cancellation for worker threads. A stopped worker ends at its
// next wait or step and touches nothing afterwards; nothing is killed.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace lanxi {

class CancelToken {
 public:
  CancelToken() : state_(std::make_shared<State>()) {}

  void RequestStop() const {
    {
      std::lock_guard lock(state_->mutex);
      state_->stopped = true;
    }
    state_->cv.notify_all();
    state_->source.request_stop();
  }
  bool StopRequested() const {
    std::lock_guard lock(state_->mutex);
    return state_->stopped;
  }
  // Sleeps `ms` milliseconds; returns false at once when a stop is requested meanwhile.
  bool SleepFor(int ms) const {
    std::unique_lock lock(state_->mutex);
    if (ms > 0)
      state_->cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return state_->stopped; });
    return !state_->stopped;
  }
  // For std::stop_callback: work that cannot test the token itself (a
  // request waiting for its server) is ended by a callback that runs on the
  // thread asking for the stop, at once when the stop came earlier.
  std::stop_token StopToken() const { return state_->source.get_token(); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool stopped = false;
    std::stop_source source;
  };
  std::shared_ptr<State> state_;
};

// The token of the WorkerThread running on the calling thread, or nullptr on
// any other thread (the GUI thread among them). Waits such as PumpDelay use it
// to end early when their worker is stopped.
const CancelToken* CurrentThreadToken();
void SetCurrentThreadToken(const CancelToken* token);

// A thread with its own cancellation token. Stop() asks the body to end;
// the destructor asks and then waits for it.
class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread() { StopAndJoin(); }

  void Start(std::function<void(const CancelToken&)> body) {
    StopAndJoin();
    token_ = CancelToken();
    thread_ = std::thread([body = std::move(body), token = token_] {
      SetCurrentThreadToken(&token);
      body(token);
      SetCurrentThreadToken(nullptr);
    });
  }
  void Stop() { token_.RequestStop(); }
  void StopAndJoin() {
    token_.RequestStop();
    if (thread_.joinable()) thread_.join();
  }
  bool Running() const { return thread_.joinable(); }
  const CancelToken& Token() const { return token_; }

 private:
  CancelToken token_;
  std::thread thread_;
};

}  // namespace lanxi
