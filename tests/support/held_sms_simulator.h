#pragma once
// A platform simulator on loopback whose SMS arrive only when a test
// delivers them.
#include <memory>

#include "simulator.h"

namespace lanxi::testing {

// An SMS delay long enough that none arrives while a test runs.
constexpr int kSmsHeldMs = 3600 * 1000;

// The simulator started with SMS held back; null when it could not start.
inline std::unique_ptr<sim::Simulator> StartSimulatorHoldingSms() {
  sim::Options o;
  o.smsDelayMs = kSmsHeldMs;
  auto sim = std::make_unique<sim::Simulator>(o);
  if (!sim->Start()) return nullptr;
  return sim;
}

}  // namespace lanxi::testing
