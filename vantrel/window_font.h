// The font of the notifier's own windows: the main panel and its dialogs show every control
// in the variable-width ANSI font, the font the envelope list draws its lines in.
#pragma once

#include "platform/windows.h"

namespace vantrel {

// Gives every child window of `window` the font; called while the window is being set up.
void UseNotifierFont(platform::HWND window);

}  // namespace vantrel
