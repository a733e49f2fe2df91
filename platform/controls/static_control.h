// The "STATIC" class; see static_control.cpp.
#pragma once

namespace platform::controls {
void register_static_class();
}  // namespace platform::controls
