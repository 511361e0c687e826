#pragma once
// Runs a blocking job (a network request) for the calling thread. By default
// the job simply runs inline. The window layer installs a waiter that, on the
// GUI thread, runs the job elsewhere and keeps the windows painted meanwhile
// (a local event loop that lets no user input through), so a 15-second
// time-out never freezes a window; on other threads it runs the job inline.
#include <functional>

namespace lanxi {

using BlockingWaiter = std::function<void(const std::function<void()>& job)>;

void SetBlockingWaiter(BlockingWaiter waiter);
void RunBlocking(const std::function<void()>& job);

}  // namespace lanxi
