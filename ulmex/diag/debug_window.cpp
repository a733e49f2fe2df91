// The debug window: class "EMLDebugWindow", its procedure DEBUGWNDPROC and its place on the
// screen, kept in the ini file's [Debug] DebWndPos after every move or resize that leaves it
// not minimised.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "ulmex/diag/debug_log.h"
#include "ulmex/diag/diag_host.h"
#include "ulmex/diag/log_file.h"

using namespace platform;

namespace {

constexpr const char* kClassName = "EMLDebugWindow";
constexpr const char* kSection = "Debug";
constexpr const char* kDefaultPosition = "450 300 320 180";
constexpr int kListScrollExtent = 750;

// DebWndPos: "x y width height", each a 16-bit value written unsigned (-4 is 65532). Numbers
// that are missing or unreadable take the default's.
RECT ReadSavedPosition() {
  char text[101];
  GetPrivateProfileString(kSection, "DebWndPos", kDefaultPosition, text, sizeof text, DiagIniPath());
  LONG values[4] = {450, 300, 320, 180};
  const char* p = text;
  for (LONG& value : values) {
    char* end = nullptr;
    const unsigned long number = std::strtoul(p, &end, 10);
    if (end == p) break;
    value = static_cast<int16_t>(static_cast<uint16_t>(number));
    p = end;
  }
  return RECT{values[0], values[1], values[2], values[3]};
}

void SavePosition(HWND window) {
  if (IsIconic(window)) return;
  RECT r;
  GetWindowRect(window, &r);
  char text[64];
  std::snprintf(text, sizeof text, "%u %u %u %u", static_cast<uint16_t>(r.left), static_cast<uint16_t>(r.top),
                static_cast<uint16_t>(r.right - r.left), static_cast<uint16_t>(r.bottom - r.top));
  WritePrivateProfileString(kSection, "DebWndPos", text, DiagIniPath());
}

void OnCreate(HWND window) {
  DebugLog& log = TheDebugLog();
  log.window = window;  // at once: lines added while the window is being created reach the list
  log.list = CreateWindow("LISTBOX", kClassName, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                          LBS_NOINTEGRALHEIGHT, 0, 0, 100, 100, window, 0, DiagModule(), nullptr);
  SendMessage(log.list, LB_SETHORIZONTALEXTENT, kListScrollExtent, 0);
  HMENU menu = GetMenu(window);
  CheckMenuItem(menu, kDebugCmdProtocol, MF_BYCOMMAND | MF_UNCHECKED);
  char file[256];
  GetPrivateProfileString(kSection, "DebLogFile", "", file, sizeof file, DiagIniPath());
  if (file[0] != '\0') {
    log.log_file = file;
  } else {
    EnableMenuItem(menu, kDebugCmdSave, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(menu, kDebugCmdProtocol, MF_BYCOMMAND | MF_GRAYED);
  }
  const RECT pos = ReadSavedPosition();
  MoveWindow(window, pos.left, pos.top, pos.right, pos.bottom, TRUE);
}

// The list's left and right borders fall just outside the client area.
void OnSize(HWND window, int width, int height) {
  DebugLog& log = TheDebugLog();
  if (log.list != 0) MoveWindow(log.list, -1, 0, width + 2, height + 2, TRUE);
  SavePosition(window);
}

// "Сохранить": the whole list, overwriting the file.
void SaveList() {
  DebugLog& log = TheDebugLog();
  if (!log.log_file) return;
  std::unique_ptr<ulmex::LogFile> file = ulmex::LogFile::Rewrite(log.log_file->c_str());
  if (!file) return;
  const LRESULT count = SendMessage(log.list, LB_GETCOUNT, 0, 0);
  if (count == LB_ERR) return;
  std::string text;
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessage(log.list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length == LB_ERR) continue;
    // Each item is fetched whole, however long.
    text.assign(static_cast<size_t>(length) + 1, '\0');
    SendMessage(log.list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    text += '\n';
    file->Write(text);
  }
}

// "Протокол": the markers go to the list while the protocol is off, so they do not reach
// the file as lines; the file gets its own markers.
void ToggleProtocol(HWND window) {
  DebugLog& log = TheDebugLog();
  HMENU menu = GetMenu(window);
  if (log.protocol != 0) {
    CheckMenuItem(menu, kDebugCmdProtocol, MF_BYCOMMAND | MF_UNCHECKED);
    log.protocol = 0;
    if (!log.log_file) return;
    if (std::unique_ptr<ulmex::LogFile> file = ulmex::LogFile::Append(log.log_file->c_str())) {
      file->Write("\nLog Stop\n\n");
      file.reset();
      ADDDEBSTR("<==Log Stop==>");
    }
    return;
  }
  if (log.log_file) {
    if (std::unique_ptr<ulmex::LogFile> file = ulmex::LogFile::Append(log.log_file->c_str())) {
      ADDDEBSTR("<==Log Start==>");
      file->Write("\n\nLog Start\n\n");
    }
  }
  CheckMenuItem(menu, kDebugCmdProtocol, MF_BYCOMMAND | MF_CHECKED);
  log.protocol = 1;
}

LRESULT OnCommand(HWND window, int command) {
  switch (command) {
    case kDebugCmdSave: SaveList(); return 0;
    case kDebugCmdClear: SendMessage(TheDebugLog().list, LB_RESETCONTENT, 0, 0); return 0;
    case kDebugCmdHide: ShowWindow(window, SW_MINIMIZE); return 0;
    case kDebugCmdProtocol: ToggleProtocol(window); return 0;
    default: return -1;
  }
}

}  // namespace

extern "C" LRESULT DEBUGWNDPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_SIZE:
      OnSize(window, LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_MOVE:
      SavePosition(window);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_NCDESTROY: {
      DebugLog& log = TheDebugLog();
      log.log_file.reset();
      log.list = 0;
      log.window = 0;
      return 0;
    }
    case WM_COMMAND:
      if (OnCommand(window, LOWORD(wparam)) == 0) return 0;
      break;
    default:
      break;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

void OpenDebugWindow(HWND owner) {
  if (GetPrivateProfileInt(kSection, "DebugWindow", 0, DiagIniPath()) != 1) return;
  // The window of an earlier start whose initialisation failed later is still ours. A window
  // of this class that FindWindow would report from another program belongs to that program's
  // copy of the library (each process has its own), so this library opens its own.
  DebugLog& log = TheDebugLog();
  if (log.window != 0 && IsWindow(log.window)) return;
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_NOCLOSE | CS_GLOBALCLASS;
  wc.lpfnWndProc = DEBUGWNDPROC;
  wc.hInstance = DiagModule();
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszMenuName = MAKEINTRESOURCE(kDebugMenuId);
  wc.lpszClassName = kClassName;
  RegisterClass(&wc);  // fails harmlessly when an earlier start registered it
  // No menu given: the window gets the class's menu 14, loaded from the library.
  CreateWindow(kClassName, kClassName, WS_POPUP | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 50, 19, 256, 123, owner, 0,
               DiagModule(), nullptr);
}

void CloseDebugWindow() {
  DebugLog& log = TheDebugLog();
  if (log.window != 0 && IsWindow(log.window)) DestroyWindow(log.window);
  UnregisterClass(kClassName, DiagModule());
}
