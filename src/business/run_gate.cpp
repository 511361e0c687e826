/*
 * One flag under a mutex marks the gate as taken. TryTake and Wait set the flag and hand out a
 * Turn, and the last copy of that Turn calls Release, which clears the flag and wakes one waiter.
 */
#include "business/run_gate.h"

#include <chrono>

#include "ui/gui_thread.h"

namespace lanxi {

namespace {
// A stop request does not wake the wait for the gate, so look again now and then.
constexpr auto kStopCheck = std::chrono::milliseconds(20);
constexpr int kPumpCheckMs = 10;
}  // namespace

void RunGate::Release() {
  {
    std::lock_guard lock(mutex_);
    busy_ = false;
  }
  free_.notify_one();
}

RunGate::TurnPtr RunGate::TryTake() {
  {
    std::lock_guard lock(mutex_);
    if (busy_) return nullptr;
    busy_ = true;
  }
  return std::make_shared<Turn>(shared_from_this());
}

RunGate::TurnPtr RunGate::Wait(const CancelToken& token) {
  {
    std::unique_lock lock(mutex_);
    while (busy_) {
      if (token.StopRequested()) return nullptr;
      // A timed wait, so a stop requested while this thread is blocked is noticed within about 20
      // ms.
      free_.wait_for(lock, kStopCheck);
    }
    // Checked again after the loop, so a stopped token never takes a gate that has just come free.
    if (token.StopRequested()) return nullptr;
    busy_ = true;
  }
  return std::make_shared<Turn>(shared_from_this());
}

RunGate::TurnPtr RunGate::WaitPumping() {
  for (;;) {
    if (TurnPtr turn = TryTake()) return turn;
    ui::PumpDelay(kPumpCheckMs);
  }
}

bool RunGate::Busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

}  // namespace lanxi
