// The "BUTTON" class; see button_control.cpp.
#pragma once

#include "platform/window.h"

namespace platform::controls {
// BS_* type of a button window (the low four style bits).
UINT button_type(HWND hwnd);
void register_button_class();
}  // namespace platform::controls
