#pragma once
// What the platform simulator was asked, picked out by endpoint.
#include <string>
#include <vector>

#include "simulator.h"

namespace lanxi::testing {

// The requests `sim` logged for `endpoint`, in the order they came.
inline std::vector<sim::LoggedRequest> RequestsTo(const sim::Simulator& sim, const std::string& endpoint) {
  std::vector<sim::LoggedRequest> out;
  for (auto& r : sim.RequestLog())
    if (r.endpoint == endpoint) out.push_back(r);
  return out;
}

// How many requests `sim` logged for `endpoint`.
inline int RequestCount(const sim::Simulator& sim, const std::string& endpoint) {
  return int(RequestsTo(sim, endpoint).size());
}

}  // namespace lanxi::testing
