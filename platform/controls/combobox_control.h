// The "COMBOBOX" class; see combobox_control.cpp.
#pragma once

namespace platform::controls {
void register_combobox_class();
}  // namespace platform::controls
