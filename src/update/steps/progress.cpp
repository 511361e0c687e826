/*
 * Maps downloaded bytes onto progress-bar positions 0 to 10.
 */
#include "update/steps/progress.h"

#include <cmath>

namespace lanxi::update {

int ProgressPosition(std::int64_t bytes, double total) {
  if (!(total > 0) || bytes <= 0) return 0;
  // Example: 3.6 MB of 10 MB gives 3.6, rounded to 4; !(total > 0) also refuses NaN.
  double p = std::lround(static_cast<double>(bytes) / total * kProgressSteps);
  return p >= kProgressSteps ? kProgressSteps : static_cast<int>(p);
}

TickPositions Tick(std::int64_t bytes, double total) {
  TickPositions t;
  t.measured = ProgressPosition(bytes, total);
  t.shown = t.measured >= kProgressSteps ? t.measured : t.measured + 1;
  return t;
}

}  // namespace lanxi::update
