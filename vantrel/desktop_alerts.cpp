// The tray icon and the desktop notification. The tray menu offers what the panel's system
// menu offers; its commands reach the main window as WM_COMMAND and are handled here.
#include "vantrel/desktop_alerts.h"

#include <cstdio>

#include "platform/desktop_shell.h"
#include "vantrel/notifier_state.h"
#include "vantrel/resources/vantrel_resources.h"

using namespace platform;

namespace vantrel {
namespace {

constexpr size_t kNamedArrivals = 5;  // a notification names at most this many envelopes
// This is the envelope count shown in the tooltip and as the icon's count; Tray reads it.
int waiting = 0;
// ShowWaitingCount and StopDesktopAlerts do nothing until StartDesktopAlerts has run.
bool started = false;

// The whole icon description is rebuilt on each call from the current count and the string table.
desktop::TrayIcon Tray() {
  const NotifierState& state = Notifier();
  desktop::TrayIcon tray;
  tray.owner = state.main_window;
  tray.icon = LoadIcon(state.instance, MAKEINTRESOURCE(1));
  char tooltip[160];
  // The string-table text is used as the format for the count, and snprintf cuts the result at 159
  // characters.
  std::snprintf(tooltip, sizeof tooltip, LoadText(kStrTrayWaiting).c_str(), waiting);
  tray.tooltip = tooltip;
  tray.activate_command = kTrayCmdOpen;
  tray.count = waiting;
  tray.menu = {
      {kTrayCmdOpen, LoadText(kStrTrayOpen)},
      {0, {}},
      {kCmdSendLetter, LoadText(kStrMenuSendLetter)},
      {kCmdPollNow, LoadText(kStrMenuPollNow)},
      {kSysCmdDocFlow, LoadText(kStrMenuDocFlow)},
      {kSysCmdMail, LoadText(kStrMenuMail)},
      {0, {}},
      {kSysCmdAbout, LoadText(kStrMenuAbout)},
      {kTrayCmdQuit, LoadText(kStrTrayQuit)},
  };
  return tray;
}

}  // namespace

void StartDesktopAlerts() {
  started = true;
  // Starting again resets the count to 0 before the icon is shown.
  waiting = 0;
  desktop::show_tray_icon(Tray());
}

void StopDesktopAlerts() {
  if (!started) return;
  started = false;
  desktop::remove_tray_icon();
}

void ShowWaitingCount(int count) {
  // An unchanged count does not redraw the icon.
  if (!started || count == waiting) return;
  waiting = count;
  desktop::show_tray_icon(Tray());
}

void NotifyArrivals(const std::vector<Arrival>& arrivals) {
  if (arrivals.empty()) return;
  std::string body;
  // With 7 arrivals, the body names the first 5 on separate lines, and the string below reports
  // the other 2.
  for (size_t i = 0; i < arrivals.size() && i < kNamedArrivals; ++i) {
    if (!body.empty()) body += '\n';
    body += arrivals[i].sender + ": " + arrivals[i].subject;
  }
  if (arrivals.size() > kNamedArrivals) {
    char more[64];
    std::snprintf(more, sizeof more, LoadText(kStrNotifyMore).c_str(), static_cast<int>(arrivals.size() - kNamedArrivals));
    body += '\n';
    body += more;
  }
  desktop::notify(LoadText(kStrNotifyTitle), body);
}

void OnTrayCommand(int command) {
  const NotifierState& state = Notifier();
  switch (command) {
    case kTrayCmdOpen:
      ShowWindow(state.main_window, SW_RESTORE);
      SetActiveWindow(state.main_window);
      break;
    case kTrayCmdQuit:
      // The message is posted, so the window closes only after this handler has returned.
      PostMessage(state.main_window, WM_CLOSE, 0, 0);
      break;
    case kSysCmdDocFlow:
    case kSysCmdMail:
    case kSysCmdAbout:
      // The system-menu commands go to the panel as WM_SYSCOMMAND, the same way its own system
      // menu sends them. Without a panel they are dropped.
      if (state.panel != 0) SendMessage(state.panel, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
      break;
    default:
      break;
  }
}

}  // namespace vantrel
