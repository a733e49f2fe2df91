// The options dialog (101) and its two file pickers.
#pragma once

#include "platform/windows.h"

namespace vantrel {

// Runs the dialog modally; 1 when confirmed, 0 when cancelled.
int RunOptionsDialog(platform::HWND owner);
platform::BOOL OPTIONSDLGPROC(platform::HWND dialog, platform::UINT message, platform::WPARAM wparam,
                              platform::LPARAM lparam);
// File dialog for the DOS mail program; 1 when a file was chosen (stored at once).
int PickProgramFile(platform::HWND owner);

class ScreenEffect;
// The hidden effect of the open (or last) options dialog.
const ScreenEffect& OptionsScreenEffect();

}  // namespace vantrel
