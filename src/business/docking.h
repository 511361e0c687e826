#pragma once
// Wires the docking pages into HallWindow: page 2 "专属对接" (the user's own
// docking codes) and page 3 "公开对接" (the published ones): the pages'
// buttons, the refreshes on page change and the popup commands.
#include "hall/hall_window.h"

namespace lanxi {

// Call once after creating the window and before it is first activated.
void AttachDocking(HallWindow& hall);

}  // namespace lanxi
