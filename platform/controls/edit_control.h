// The "EDIT" class; see edit_control.cpp.
#pragma once

namespace platform::controls {
void register_edit_class();
}  // namespace platform::controls
