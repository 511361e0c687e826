#pragma once
// Lets runs of one job happen one after another, never two at once. A run
// holds a turn from its start until its last effect; a run that wants to
// start while another holds the turn waits for it. Any thread.
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/cancel.h"

namespace lanxi {

class RunGate : public std::enable_shared_from_this<RunGate> {
 public:
  // Held by the run in progress (shared, so it can travel with the run's last
  // job); the next run may start once every copy is gone.
  class Turn {
   public:
    explicit Turn(std::shared_ptr<RunGate> gate) : gate_(std::move(gate)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() { gate_->Release(); }

   private:
    std::shared_ptr<RunGate> gate_;
  };
  using TurnPtr = std::shared_ptr<Turn>;

  static std::shared_ptr<RunGate> Make() { return std::make_shared<RunGate>(); }

  // Worker thread: waits until no run holds the turn and takes it. Null when
  // `token` is stopped first.
  TurnPtr Wait(const CancelToken& token);
  // GUI thread: the same, processing window events while it waits, so the
  // run in progress can finish its work on the GUI thread.
  TurnPtr WaitPumping();
  // The turn when nobody holds it, otherwise null.
  TurnPtr TryTake();

  bool Busy() const;

 private:
  void Release();

  mutable std::mutex mutex_;
  std::condition_variable free_;
  bool busy_ = false;
};

}  // namespace lanxi
