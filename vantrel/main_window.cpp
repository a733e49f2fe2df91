// Start-up, the main frame window and the message loop.
//
// The main window (class "Vantrel") carries the caption, the icon state and the position; the
// mail library's messages are sent to it. The main panel (dialog 141) lies exactly over it and
// follows every move and size the main window makes.
#include "vantrel/main_window.h"

#include "vantrel/banner.h"
#include "vantrel/desktop_alerts.h"
#include "vantrel/envelope_list.h"
#include "vantrel/mail_polling.h"
#include "vantrel/notifier_state.h"
#include "vantrel/resources/vantrel_resources.h"
#include "vantrel/send_letter_dialog.h"
#include "vantrel/settings.h"
#include "vantrel/terminal_messages.h"

using namespace platform;

namespace vantrel {
namespace {

constexpr const char* kClassName = "Vantrel";

void ForwardToPanel(UINT message, WPARAM wparam, LPARAM lparam) {
  NotifierState& state = Notifier();
  if (state.panel == 0 || !IsWindow(state.panel)) return;
  const bool outer = state.forwarding_to_panel;
  state.forwarding_to_panel = true;
  SendMessage(state.panel, message, wparam, lparam);
  state.forwarding_to_panel = outer;
}

}  // namespace

NotifierState& Notifier() {
  static NotifierState state;
  return state;
}

std::string ProgramDirectoryOf(const std::string& quoted_command_line) {
  std::string command_line = quoted_command_line;
  if (command_line.size() >= 2 && command_line.front() == '"' && command_line.back() == '"')
    command_line = command_line.substr(1, command_line.size() - 2);
  // The command line is taken as one path: drive and directory are everything up to the
  // last separator (a drive letter alone, "C:X.EXE", keeps just "C:").
  const size_t slash = command_line.find_last_of("\\/");
  std::string directory;
  if (slash != std::string::npos) {
    directory = command_line.substr(0, slash + 1);
  } else if (command_line.size() >= 2 && command_line[1] == ':') {
    directory = command_line.substr(0, 2);
  }
  if (directory.size() > 3 && (directory.back() == '\\' || directory.back() == '/')) directory.pop_back();
  return directory;
}

LRESULT MAINWNDPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_MOVE:
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_GETMINMAXINFO:
      ForwardToPanel(message, wparam, lparam);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kCmdPollNow:
          PollNow();
          break;
        case kCmdHelp:
          WinHelp(window, kHelpFile, HELP_INDEX, 0);
          break;
        case kCmdSendLetter:
          RunSendLetterDialog(Notifier().panel);
          break;
        default:
          OnTrayCommand(LOWORD(wparam));
          break;
      }
      return 0;
    case EMLM_ENVELOPE:
      return OnEnvelopeMessage(lparam);
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

bool StartNotifier(HINSTANCE instance, const char* command_line, int show_command) {
  NotifierState& state = Notifier();
  state.instance = instance;
  state.program_directory = ProgramDirectoryOf(command_line ? command_line : "");

  // One notifier per workstation user: the window registry spans processes.
  if (const HWND other = FindWindow(kClassName, nullptr); other != 0) {
    SetActiveWindow(other);
    ShowWindow(other, SW_RESTORE);
    return false;
  }
  WNDCLASS wc = {};
  if (!GetClassInfo(instance, kClassName, &wc)) {
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = kClassName;
    RegisterClass(&wc);
  }
  const std::string caption = LoadText(kStrCaption);
  state.main_window = CreateWindow(kClassName, caption.c_str(), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 10, 19,
                                   476, 203, 0, 0, instance, nullptr);
  state.accelerators = LoadAccelerators(instance, MAKEINTRESOURCE(kAccelerators));
  CreateDialog(instance, MAKEINTRESOURCE(kPanelDialog), state.main_window, SOUNDERWNDPROC);
  ShowWindow(state.main_window, show_command);
  if (state.panel != 0) ShowWindow(state.panel, show_command == SW_MINIMIZE ? SW_HIDE : SW_SHOWNA);
  StartDesktopAlerts();
  return true;
}

int RunMessageLoop() {
  NotifierState& state = Notifier();
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (state.accelerators != 0 && state.main_window != 0 &&
        TranslateAccelerator(state.main_window, state.accelerators, &msg))
      continue;
    if (state.panel != 0 && IsWindow(state.panel) && IsDialogMessage(state.panel, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // A workstation without mail settings gets no settings file of the notifier either.
  if (msg.wParam != kExitNotSetUp) SaveSettings();
  StopDesktopAlerts();
  DeleteBanner();
  return static_cast<int>(msg.wParam);
}

void ShutDownNotifier() {
  NotifierState& state = Notifier();
  StopDesktopAlerts();
  if (state.panel != 0 && IsWindow(state.panel)) DestroyWindow(state.panel);
  if (state.main_window != 0 && IsWindow(state.main_window)) DestroyWindow(state.main_window);
  // The quit message the destroyed window posted belongs to this run.
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
  }
  if (state.accelerators != 0) DestroyAcceleratorTable(state.accelerators);
  DeleteBanner();
  UnregisterClass(kClassName, state.instance);
  state = NotifierState{};
}

}  // namespace vantrel
