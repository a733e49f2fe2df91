// The headless backend (no display, no Qt).
#ifndef PLATFORM_WINDOW_HEADLESS_BACKEND_H
#define PLATFORM_WINDOW_HEADLESS_BACKEND_H

#include "window/backend.h"

namespace platform::win {

Backend* make_headless_backend();
// Stock id of the cursor last set (32512 arrow, 32514 wait, ...; 0 for none or a module's own).
int headless_cursor_id();

}  // namespace platform::win

#endif
