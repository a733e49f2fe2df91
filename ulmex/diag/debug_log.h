// The library's debug log: a top-level window of class "EMLDebugWindow" holding the lines in
// a list box and, while the protocol is on, appending each new line to a DOS text file.
// It exists only when the ini file's [Debug] DebugWindow is 1; without it every logging
// call returns at once, before any formatting. One log per load of the library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/types.h"
#include "ulmex/ulmex.h"

// Size of the buffers the OEM and formatting forms build a line in: a line holds at most
// kDebugLineMax - 1 bytes and is cut beyond.
constexpr int kDebugLineMax = 256;

struct DebugLog {
  platform::HWND window = 0;  // the debug window; 0 when there is none
  platform::HWND list = 0;    // its list box
  uint32_t line_counter = 0;  // lines added since the library was loaded; never reset
  uint16_t protocol = 0;      // 1 while new lines are appended to the log file
  std::optional<std::string> log_file;  // [Debug] DebLogFile, when set
};

DebugLog& TheDebugLog();

// Opens the debug window when the ini file asks for it (called by the library's one-time
// initialisation); owner 0 for none.
void OpenDebugWindow(platform::HWND owner);
// Destroys the window and takes the class back (the library is being unloaded).
void CloseDebugWindow();
// A fresh load: no window, counter 0, protocol off.
void ResetDebugLog();

// Menu 14 of the library and its commands.
constexpr int kDebugMenuId = 14;
constexpr int kDebugCmdSave = 101;
constexpr int kDebugCmdClear = 102;
constexpr int kDebugCmdHide = 103;
constexpr int kDebugCmdProtocol = 104;
