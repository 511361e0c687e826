#pragma once
// The platform's project catalogue beyond the twenty well-known projects: a
// few hundred generated ones, so the project list scrolls and searches match
// many rows. It holds sending projects (names with "发送号码") and projects
// whose names carry characters whose second GBK byte is "|" or a backslash,
// which a reader that splits GBK bytes would cut in two.
#include <vector>

#include "simulator.h"

namespace lanxi::sim {

// Projects with ids from `firstId` on, consecutive, always the same list. No
// name contains a name of the well-known projects, nor a digit, so searches
// for those keep their results.
std::vector<ProjectInfo> GeneratedCatalogue(int firstId);

}  // namespace lanxi::sim
