#pragma once
// Running work on the GUI thread from any thread, and waiting on the GUI
// thread without freezing the windows.
//
// Every control operation of the client may be called from the window thread
// and from worker threads alike. The handles in ui/controls.h route each call
// through OnGui: on the GUI thread it runs straight through; on any other
// thread it is queued to the GUI thread and the caller blocks until it has run
// and hands back the result. Calls from one thread therefore happen one at a
// time and in order, with the same effect as on the GUI thread.
//
// Deadlock rules:
//  * A worker blocked in OnGui needs the GUI thread to process events. When
//    the GUI thread must wait for a worker, it waits with JoinPumping (or
//    RunPumping), which keeps processing events meanwhile.
//  * A worker started through lanxi::WorkerThread that is asked to stop while
//    its call is still queued gives the call up (OnGui returns the fallback
//    value), so even a plain WorkerThread::StopAndJoin on the GUI thread ends.
//    A call that the GUI thread has already begun always runs to its end.
//  * When the application object is gone, queued calls are dropped and their
//    callers return the fallback value.
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include <QEventLoop>

class QObject;

namespace lanxi {
class WorkerThread;
}

namespace lanxi::ui {

// True on the thread that owns the QApplication. Without an application
// object there is no GUI thread and this is false everywhere.
bool IsGuiThread();

namespace detail {
// Runs `job` on the GUI thread and waits for it. Returns true when it ran.
// Without an application object the job runs inline on the calling thread.
bool RunOnGui(const std::function<void()>& job);
}  // namespace detail

// Runs `f` on the GUI thread (blocking) and returns its result. When the call
// could not run (see the deadlock rules) the result is `fallback`.
template <class R, class F>
R OnGuiOr(R fallback, F&& f) {
  std::optional<R> result;
  detail::RunOnGui([&] { result.emplace(f()); });
  return result ? std::move(*result) : std::move(fallback);
}

// As OnGuiOr with a value-initialised fallback; `f` may return void.
template <class F>
auto OnGui(F&& f) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    detail::RunOnGui([&] { f(); });
  } else {
    return OnGuiOr<R>(R{}, std::forward<F>(f));
  }
}

// Runs `job` on the GUI thread later and returns at once, from any thread.
// The job belongs to `context`, an object of the GUI thread (a window or
// one of its controls): when the context is destroyed before the job's turn,
// the job is dropped unrun (and destroyed with what it captured). Jobs posted
// from one thread run in the order they were posted. The context must be
// alive when Post is called; a null context drops the job. Without an
// application object the job runs inline on the calling thread.
//
// This is how a background worker hands its result to a window: it computes
// off the GUI thread and posts a job that writes the result into the
// controls, without waiting for the GUI thread. A worker that needs an answer
// (a row's current text, a message box's button) uses OnGui instead.
void Post(QObject* context, std::function<void()> job);

// Runs `job` on a helper thread while the calling GUI thread keeps processing
// its events (those allowed by `flags`), and returns when the job is done.
// Off the GUI thread the job simply runs inline.
void RunPumping(const std::function<void()>& job,
                QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// Stops `worker` and waits for its thread to end, processing events meanwhile
// when called on the GUI thread, so a worker blocked in OnGui can finish.
void JoinPumping(WorkerThread& worker);
void JoinPumping(std::thread& thread);

// Waits `ms` milliseconds. On the GUI thread it waits in a local event loop,
// so timers, repaints, queued calls and other handlers run meanwhile. On a
// worker thread it sleeps, and ends early when the worker's cancellation token
// (CurrentThreadToken()) is stopped. Returns false when it ended because of a
// stop, true otherwise.
bool PumpDelay(int ms);

// Installs the lanxi::RunBlocking waiter for a windowed program: on the GUI
// thread a blocking job (a network request) runs on a helper thread while the
// GUI thread waits in a local event loop that excludes user input. The windows
// keep painting and worker calls through OnGui keep running, but no user
// handler runs before the job ends; input that arrives meanwhile is delivered
// afterwards. Timer ticks of ui::Timer that fall into such a wait are held
// back and delivered once after it. Off the GUI thread the job runs inline.
// Call it after creating the QApplication.
void InstallGuiBlockingWaiter();

// True while the GUI thread is inside a blocking wait of the installed waiter.
bool InBlockingWait();

// Runs `f` on the GUI thread once the current blocking wait has ended (at once,
// queued, when there is none). GUI thread only.
void AfterBlockingWait(std::function<void()> f);

}  // namespace lanxi::ui
