// The main panel (dialog 141): the envelope list and two buttons laid over the main window.
// Every system command of the panel goes on to the main window, which the panel follows.
#include <algorithm>

#include "vantrel/banner.h"
#include "vantrel/envelope_list.h"
#include "vantrel/mail_polling.h"
#include "vantrel/main_window.h"
#include "vantrel/notifier_state.h"
#include "vantrel/options_dialog.h"
#include "vantrel/resources/vantrel_resources.h"
#include "vantrel/send_letter_dialog.h"
#include "vantrel/settings.h"
#include "vantrel/window_font.h"

using namespace platform;

namespace vantrel {
namespace {

// Both the minimum tracking size and the lower bound for the main window when it follows a resized
// panel.
constexpr int kMinWidth = 620, kMinHeight = 200;
// Keeps MainWindowFollowsPanel from treating the WM_MOVE and WM_SIZE that our own MoveWindow
// raises as a user drag, which would move the windows back and forth.
bool placing_panel = false;  // our own MoveWindow of the panel is under way

void AppendSystemMenuItems(HWND panel) {
  const HMENU menu = GetSystemMenu(panel, FALSE);
  // Without a system menu, the panel simply gets no extra items.
  if (menu == 0) return;
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, kSysCmdSendLetter, LoadText(kStrMenuSendLetter).c_str());
  // kCmdPollNow is used as a system command here, so it reaches OnSystemCommand as well as the
  // main window's accelerator path.
  AppendMenu(menu, MF_STRING, kCmdPollNow, LoadText(kStrMenuPollNow).c_str());
  AppendMenu(menu, MF_STRING, kSysCmdDocFlow, LoadText(kStrMenuDocFlow).c_str());
  AppendMenu(menu, MF_STRING, kSysCmdMail, LoadText(kStrMenuMail).c_str());
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, kSysCmdAbout, LoadText(kStrMenuAbout).c_str());
}

// Lays the panel over the main window (one pixel smaller each way) and remembers the main
// window's rectangle for the settings.
void PlacePanelOnMainWindow(HWND panel) {
  RECT main_rect;
  if (!GetWindowRect(Notifier().main_window, &main_rect)) return;
  const int width = main_rect.right - main_rect.left, height = main_rect.bottom - main_rect.top;
  placing_panel = true;
  // One pixel smaller each way; MainWindowFollowsPanel adds that pixel back. For example, a
  // 476x203 main window gives a 475x202 panel, which compares equal to the main window and so is
  // not moved back.
  MoveWindow(panel, main_rect.left, main_rect.top, width - 1, height - 1, TRUE);
  placing_panel = false;
  Settings& s = TheSettings();
  // The settings keep the main window's rectangle, not the panel's.
  s.xwin = main_rect.left, s.ywin = main_rect.top, s.wwin = width, s.hwin = height;
}

// The panel itself was dragged or sized (a desktop's window manager may let the user grab
// it directly): the main window takes the new place, and the panel follows it back.
bool MainWindowFollowsPanel(HWND panel) {
  // This is not a user move when it comes from our own placement, from a message the main window
  // is passing on, or from a hidden panel.
  if (placing_panel || Notifier().forwarding_to_panel || !IsWindowVisible(panel)) return false;
  RECT panel_rect, main_rect;
  if (!GetWindowRect(panel, &panel_rect) || !GetWindowRect(Notifier().main_window, &main_rect)) return false;
  const int width = std::max<int>(panel_rect.right - panel_rect.left + 1, kMinWidth);
  const int height = std::max<int>(panel_rect.bottom - panel_rect.top + 1, kMinHeight);
  // No difference means no move; the false result lets the caller place the panel over the main
  // window again.
  if (panel_rect.left == main_rect.left && panel_rect.top == main_rect.top &&
      width == main_rect.right - main_rect.left && height == main_rect.bottom - main_rect.top)
    return false;
  // Moving the main window sends its WM_MOVE and WM_SIZE back to the panel with
  // forwarding_to_panel set, so the panel is placed again through PlacePanelOnMainWindow.
  MoveWindow(Notifier().main_window, panel_rect.left, panel_rect.top, width, height, TRUE);
  return true;
}

// The controls in the panel's client area (below its caption, inside its frame), so that the
// buttons show whole at every size: the two buttons in the bottom right corner, the list above
// the banner, which lies at the bottom left.
void LayOutControls(HWND panel) {
  const NotifierState& state = Notifier();
  RECT client;
  if (!GetClientRect(panel, &client)) return;
  const int W = client.right, H = client.bottom;
  auto place_button = [&](HWND button, int x_from_right) {
    RECT r;
    if (button == 0 || !GetWindowRect(button, &r)) return;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // x_from_right counts button slots from the right edge, 8 pixels above the bottom. With W=600
    // and 80-pixel buttons, help sits at x=510 and settings at x=420.
    MoveWindow(button, W - x_from_right * (w + 10), H - 8 - h, w, h, TRUE);
  };
  place_button(state.settings_button, 2);
  place_button(state.help_button, 1);
  // Above the banner (32 pixels and 2 below it) with room for the list's sunken frame.
  if (state.list_box != 0) MoveWindow(state.list_box, 15, 15, W - 30, std::max(H - 15 - 34 - 8, 20), TRUE);
}

BOOL OnInitDialog(HWND panel) {
  NotifierState& state = Notifier();
  state.panel = panel;
  // The thick frame lets the user size the panel directly.
  SetWindowLong(panel, GWL_STYLE, GetWindowLong(panel, GWL_STYLE) | WS_THICKFRAME);
  AppendSystemMenuItems(panel);
  LoadSettings();
  SetTimer(panel, kPollTimer, kPollTimerPeriodMs, nullptr);
  // LoadSettings must run first, because timer_tick is read here. The posted timer message makes
  // OnPollTimer run as soon as the loop dispatches, before the first 10-second period ends.
  ThePoll().ticks = 6 * TheSettings().timer_tick;
  PostMessage(panel, WM_TIMER, kPollTimer, 0);
  state.list_box = GetDlgItem(panel, kEnvelopeList);
  state.settings_button = GetDlgItem(panel, kSettingsButton);
  state.help_button = GetDlgItem(panel, kHelpButton);
  // An 800-pixel extent lets long lines scroll sideways.
  SendMessage(state.list_box, LB_SETHORIZONTALEXTENT, 800, 0);
  UseNotifierFont(panel);
  const Settings& s = TheSettings();
  // This moves the main window to the saved rectangle without activating it; its forwarded WM_MOVE
  // and WM_SIZE then lay the panel over it.
  SetWindowPos(state.main_window, panel, s.xwin, s.ywin, s.wwin, s.hwin, SWP_NOACTIVATE);
  return TRUE;
}

void OnPaint(HWND panel) {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(panel, &ps);
  RECT client;
  GetClientRect(panel, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  RECT list;
  if (Notifier().list_box != 0 && GetWindowRect(Notifier().list_box, &list)) {
    // The RECT is treated as two points and mapped from screen to panel coordinates.
    MapWindowPoints(0, panel, reinterpret_cast<POINT*>(&list), 2);
    // The frame is drawn 2 pixels outside the list: shadow on the left and top, highlight on the
    // right and bottom, which gives a sunken look.
    InflateRect(&list, 2, 2);
    const HPEN shadow = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_BTNSHADOW));
    const HPEN light = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_BTNHIGHLIGHT));
    const HGDIOBJ old = SelectObject(dc, shadow);
    MoveToEx(dc, list.left, list.bottom, nullptr);
    LineTo(dc, list.left, list.top);
    LineTo(dc, list.right, list.top);
    SelectObject(dc, light);
    LineTo(dc, list.right, list.bottom);
    LineTo(dc, list.left, list.bottom);
    // The old pen goes back into the DC before both new pens are deleted.
    SelectObject(dc, old);
    DeleteObject(shadow);
    DeleteObject(light);
  }
  PaintBanner(panel, dc, client);
  EndPaint(panel, &ps);
}

void OnSystemCommand(HWND panel, WPARAM command) {
  switch (command) {
    case kSysCmdSendLetter:
      RunSendLetterDialog(panel);
      break;
    case kCmdPollNow:
      PollNow();
      break;
    case kSysCmdAbout:
      MessageBeep(MB_ICONEXCLAMATION);
      MessageBox(panel, LoadText(kStrAboutText).c_str(), LoadText(kStrAboutCaption).c_str(),
                 MB_OK | MB_ICONINFORMATION);
      break;
    case kSysCmdDocFlow:
      LaunchProgram(panel, kDocumentEnvelope);
      break;
    case kSysCmdMail:
      LaunchProgram(panel, kMailEnvelope);
      break;
    default:
      break;
  }
}

int CurrentLineKind() {
  const HWND list = Notifier().list_box;
  const LRESULT current = SendMessage(list, LB_GETCURSEL, 0, 0);
  // The line's kind is stored as item data. With no selection, both calls yield LB_ERR (-1), which
  // LaunchProgram treats as document flow.
  return static_cast<int>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(current), 0));
}

}  // namespace

BOOL SOUNDERWNDPROC(HWND panel, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(panel);
    case WM_MOVE:
      // A user move of the panel drags the main window along; otherwise the panel returns over the
      // main window.
      if (!MainWindowFollowsPanel(panel)) PlacePanelOnMainWindow(panel);
      return TRUE;
    case WM_SIZE:
      if (MainWindowFollowsPanel(panel)) return TRUE;
      InvalidateRect(panel, nullptr, TRUE);
      PlacePanelOnMainWindow(panel);
      LayOutControls(panel);
      return TRUE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize.x = kMinWidth;
      info->ptMinTrackSize.y = kMinHeight;
      return TRUE;
    }
    case WM_PAINT:
      OnPaint(panel);
      return TRUE;
    case WM_LBUTTONUP:
      // Client coordinates are signed, so they are cast to short.
      FlashBannerIfHit(panel, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      return TRUE;
    case WM_TIMER:
      if (wparam == kPollTimer) OnPollTimer();
      return TRUE;
    case WM_MEASUREITEM:
      MeasureListLine(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_DRAWITEM:
      DrawListLine(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        // Command 1 (Enter) starts the program for the selected line, and 2 (Esc) minimises the
        // main window.
        case 1:
          LaunchProgram(panel, CurrentLineKind());
          break;
        case 2:
          ShowWindow(Notifier().main_window, SW_MINIMIZE);
          break;
        case kSettingsButton: {
          const int32_t interval = TheSettings().timer_tick;
          RunOptionsDialog(panel);
          // The timer is restarted with ticks reset only when the interval changed; a poll follows
          // either way.
          if (interval != TheSettings().timer_tick) {
            ThePoll().ticks = 0;
            KillTimer(panel, kPollTimer);
            SetTimer(panel, kPollTimer, kPollTimerPeriodMs, nullptr);
          }
          PollNow();
          break;
        }
        case kEnvelopeList:
          if (HIWORD(wparam) == LBN_DBLCLK) LaunchProgram(panel, CurrentLineKind());
          break;
        case kHelpButton:
          WinHelp(panel, kHelpFile, HELP_INDEX, 0);
          break;
        default:
          break;
      }
      return TRUE;
    case WM_SYSCOMMAND:
      OnSystemCommand(panel, wparam);
      // After the panel's own handling, every system command also goes to the main window, so
      // moving, minimising and closing act on it.
      SendMessage(Notifier().main_window, WM_SYSCOMMAND, wparam, lparam);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace vantrel
