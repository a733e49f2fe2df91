// The notifier's windows: the main frame window (class "Vantrel") and, laid over it, the
// main panel (dialog 141) with the envelope list.
#pragma once

#include "platform/windows.h"

namespace vantrel {

platform::LRESULT MAINWNDPROC(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                              platform::LPARAM lparam);
platform::BOOL SOUNDERWNDPROC(platform::HWND panel, platform::UINT message, platform::WPARAM wparam,
                              platform::LPARAM lparam);

// Start-up: single-instance rule, class, main window, accelerators, panel; the windows are
// shown with show_command. false when another instance exists (it has been brought forward).
bool StartNotifier(platform::HINSTANCE instance, const char* command_line, int show_command);
// The message loop until the quit message; then the settings are saved. The quit code.
int RunMessageLoop();
// Leaves nothing behind: windows, banner images, accelerators (tests start anew).
void ShutDownNotifier();

}  // namespace vantrel
