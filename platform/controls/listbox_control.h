// The "LISTBOX" class; see listbox_control.cpp.
#pragma once

#include "platform/window.h"

namespace platform::controls {
void register_listbox_class();
}  // namespace platform::controls
