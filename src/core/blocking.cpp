/*
 * Keeps one process-wide waiter behind a mutex. RunBlocking copies it under the lock and calls it
 * outside, so a long job never holds the lock.
 */
#include "core/blocking.h"

#include <mutex>

namespace lanxi {
namespace {
std::mutex waiterMutex;
BlockingWaiter& Waiter() {
  static BlockingWaiter waiter;
  return waiter;
}
}  // namespace

void SetBlockingWaiter(BlockingWaiter waiter) {
  std::lock_guard lock(waiterMutex);
  Waiter() = std::move(waiter);
}

void RunBlocking(const std::function<void()>& job) {
  BlockingWaiter waiter;
  {
    std::lock_guard lock(waiterMutex);
    waiter = Waiter();
  }
  if (waiter)
    waiter(job);
  else
    job();
}

}  // namespace lanxi
