#include "ui/gui_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "core/blocking.h"
#include "core/cancel.h"

namespace lanxi::ui {

bool IsGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

namespace detail {
namespace {

// One queued call. The worker waits on it; the GUI thread runs it unless the
// worker gave it up first.
struct Call {
  enum State { Pending, Running, Done, Dropped };
  std::mutex mutex;
  std::condition_variable cv;
  State state = Pending;
  const std::function<void()>* job = nullptr;
};

// Held only by the queued event. When Qt discards the event without running
// it (the application is being destroyed), the call is marked dropped so the
// waiting worker returns.
struct Runner {
  explicit Runner(std::shared_ptr<Call> c) : call(std::move(c)) {}
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;
  std::shared_ptr<Call> call;
  ~Runner() {
    {
      std::lock_guard lock(call->mutex);
      if (call->state != Call::Pending) return;
      call->state = Call::Dropped;
    }
    call->cv.notify_all();
  }
  void Run() {
    {
      std::lock_guard lock(call->mutex);
      if (call->state != Call::Pending) return;
      call->state = Call::Running;
    }
    struct Finish {
      Call* c;
      ~Finish() {
        {
          std::lock_guard lock(c->mutex);
          c->state = Call::Done;
        }
        c->cv.notify_all();
      }
    } finish{call.get()};
    (*call->job)();
  }
};

}  // namespace

bool RunOnGui(const std::function<void()>& job) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    job();
    return true;
  }
  auto call = std::make_shared<Call>();
  call->job = &job;
  {
    auto runner = std::make_shared<Runner>(call);
    QMetaObject::invokeMethod(app, [runner] { runner->Run(); }, Qt::QueuedConnection);
  }
  const CancelToken* token = CurrentThreadToken();
  std::unique_lock lock(call->mutex);
  while (call->state == Call::Pending || call->state == Call::Running) {
    if (token) {
      if (call->state == Call::Pending && token->StopRequested()) {
        call->state = Call::Dropped;
        break;
      }
      // A stop request does not wake this wait, so look again now and then.
      call->cv.wait_for(lock, std::chrono::milliseconds(10));
    } else {
      call->cv.wait(lock);
    }
  }
  return call->state == Call::Done;
}

}  // namespace detail

void Post(QObject* context, std::function<void()> job) {
  if (!context || !job) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    job();
    return;
  }
  // A queued call to `context` is removed from the event queue when the
  // object is destroyed, so the job of a closed window never runs.
  QMetaObject::invokeMethod(context, std::move(job), Qt::QueuedConnection);
}

void RunPumping(const std::function<void()>& job, QEventLoop::ProcessEventsFlags flags) {
  if (!IsGuiThread()) {
    job();
    return;
  }
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::thread helper([&] {
    job();
    done = true;
    // Queued so that it reaches the loop even if exec() has not started yet.
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  // The helper's quit may already be queued; exec() picks it up. Another
  // quit from elsewhere (a nested loop ending early) does not end the wait.
  while (!done) loop.exec(flags);
  helper.join();
  // Let the queued quit (if still pending) run against the live loop.
  QCoreApplication::sendPostedEvents(&loop);
}

void JoinPumping(WorkerThread& worker) {
  worker.Stop();
  RunPumping([&worker] { worker.StopAndJoin(); });
}

void JoinPumping(std::thread& thread) {
  if (!thread.joinable()) return;
  RunPumping([&thread] { thread.join(); });
}

bool PumpDelay(int ms) {
  if (IsGuiThread()) {
    if (ms <= 0) {
      QCoreApplication::processEvents();
      return true;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
  }
  if (const CancelToken* token = CurrentThreadToken()) return token->SleepFor(ms);
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return true;
}

namespace {
int blockingDepth = 0;  // GUI thread only
std::vector<std::function<void()>>& AfterWait() {
  static std::vector<std::function<void()>> list;
  return list;
}
}  // namespace

bool InBlockingWait() { return IsGuiThread() && blockingDepth > 0; }

void AfterBlockingWait(std::function<void()> f) {
  if (blockingDepth > 0) {
    AfterWait().push_back(std::move(f));
    return;
  }
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

void InstallGuiBlockingWaiter() {
  SetBlockingWaiter([](const std::function<void()>& job) {
    if (!IsGuiThread()) {
      job();
      return;
    }
    ++blockingDepth;
    RunPumping(job, QEventLoop::ExcludeUserInputEvents);
    if (--blockingDepth == 0) {
      auto pending = std::move(AfterWait());
      AfterWait().clear();
      for (auto& f : pending) AfterBlockingWait(std::move(f));
    }
  });
}

}  // namespace lanxi::ui
