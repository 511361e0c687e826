/*
 * Keeps one process-wide Timing table, built on first call and shared by reference.
 */
#include "core/timing.h"

namespace lanxi {

Timing& Timings() {
  static Timing table;
  return table;
}

}  // namespace lanxi
