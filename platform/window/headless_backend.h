// The headless backend (no display, no Qt).
#pragma once

#include "window/backend.h"

namespace platform::win {

Backend* make_headless_backend();
// Stock id of the cursor last set (32512 arrow, 32514 wait, ...; 0 for none or a module's own).
int headless_cursor_id();

}  // namespace platform::win
