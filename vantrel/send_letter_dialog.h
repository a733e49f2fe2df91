// The send-letter dialog (dialog 130): one address, a subject and a text, handed to the mail
// library as one envelope.
#pragma once

#include "platform/windows.h"

namespace vantrel {

// Runs the dialog modally, owner the given window (the main panel). 1 when the letter was
// accepted for sending (sent, or saved for later), 0 when cancelled. Called for command 127
// (F4) of the main window and system command 128 of the panel.
int RunSendLetterDialog(platform::HWND owner);

// The dialog procedure.
platform::BOOL SENDDLGPROC(platform::HWND dialog, platform::UINT message, platform::WPARAM wparam,
                           platform::LPARAM lparam);

}  // namespace vantrel
