#pragma once
// The progress bar of the update window: positions 0 to 10.
#include <cstdint>

namespace lanxi::update {

inline constexpr int kProgressSteps = 10;

// bytes / total x 10, rounded to the nearest whole number and kept within
// 0..10; 0 while the total is not known (0 or less).
int ProgressPosition(std::int64_t bytes, double total);

// What one tick shows: the position from the bytes, then one step further
// while the bar is not full (the bar runs one step ahead of the download).
struct TickPositions {
  int measured = 0;  // after the computation
  int shown = 0;     // after the step ahead
};
TickPositions Tick(std::int64_t bytes, double total);

}  // namespace lanxi::update
