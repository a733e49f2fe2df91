// Program-wide state of the notifier: its instance, its two windows and the controls of the
// main panel that the other parts of the program reach.
#pragma once

#include <string>

#include "platform/windows.h"

namespace vantrel {

using platform::HACCEL;
using platform::HINSTANCE;
using platform::HWND;

// Control and command numbers shared by the windows of the program.
enum : int {
  kPanelDialog = 141,
  kOptionsDialog = 101,
  kSendLetterDialog = 130,
  kAccelerators = 124,
  kCmdPollNow = 125,      // F5, system menu "Обновить список конвертов"
  kCmdHelp = 126,         // F1
  kCmdSendLetter = 127,   // F4 (main window)
  kSysCmdSendLetter = 128,  // system menu of the panel
  kSysCmdAbout = 135,
  kSysCmdDocFlow = 153,
  kSysCmdMail = 154,
  kSettingsButton = 151,
  kEnvelopeList = 152,
  kHelpButton = 998,
  kTrayCmdOpen = 160,    // tray menu: bring the window forward
  kTrayCmdQuit = 161,    // tray menu: end the program
  kPollTimer = 1,
  kPollTimerPeriodMs = 10000,
};

struct NotifierState {
  HINSTANCE instance = 0;
  HWND main_window = 0;
  HWND panel = 0;  // 0 until the panel has been initialised
  // Drive and directory of the program's command-line argument; the session's directory.
  std::string program_directory;
  HWND list_box = 0, settings_button = 0, help_button = 0;
  HACCEL accelerators = 0;
  bool forwarding_to_panel = false;  // the main window is passing one of its messages on
};

NotifierState& Notifier();

// Drive and directory of a command line taken as a path, without a trailing backslash unless
// it is a root such as C:\ ("C:\MAIL\X.EXE" gives "C:\MAIL", "C:\X.EXE" gives "C:\").
std::string ProgramDirectoryOf(const std::string& command_line);

// The help file of the program.
inline constexpr const char* kHelpFile = "vantrel.hlp";

}  // namespace vantrel
