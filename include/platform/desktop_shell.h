/* The desktop's own services, which Windows 3.x did not have: a tray icon (in the system tray
 * where the desktop has one) with a menu and a count, and desktop notifications (the
 * freedesktop notification service).
 *
 * Texts are bytes in code page 1251. On the Qt backend the tray icon is a QSystemTrayIcon and
 * a notification goes to the session bus's org.freedesktop.Notifications, or else to the tray
 * icon's balloon; headless every call is only recorded (calls below) and answers false, as a
 * desktop without a tray or a notification service does. Choosing a tray menu item posts
 * WM_COMMAND with the item's command to the owner window; activating the icon itself posts
 * WM_COMMAND with activate_command (when it is not 0). */
#pragma once

#include "platform/window.h"

#ifdef __cplusplus
#include <string>
#include <vector>

namespace platform {
namespace desktop {

struct TrayMenuItem {
  UINT command = 0;  /* 0: a separator */
  std::string text;
};

struct TrayIcon {
  HWND owner = 0;
  HICON icon = 0;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  UINT activate_command = 0;
  int count = 0;  /* shown on the icon when above 0 */
};

/* Shows the tray icon, or updates the one shown. false when the desktop has no tray. */
PLATFORM_EXPORT bool show_tray_icon(const TrayIcon& tray);
PLATFORM_EXPORT void remove_tray_icon();
/* A notification with a title and a body; false when the desktop offers none. */
PLATFORM_EXPORT bool notify(const std::string& title, const std::string& body);

struct Call {
  enum class Kind { ShowTray, RemoveTray, Notify };
  Kind kind;
  TrayIcon tray;        /* ShowTray */
  std::string title;    /* Notify */
  std::string body;
  bool shown = false;   /* what the call answered */
};
PLATFORM_EXPORT std::vector<Call> calls();
PLATFORM_EXPORT void clear_calls();

/* What shows the services; the Qt backend installs one when it starts. */
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual bool show_tray_icon(const TrayIcon& tray) = 0;
  virtual void remove_tray_icon() = 0;
  virtual bool notify(const std::string& title, const std::string& body) = 0;
};
PLATFORM_EXPORT void set_presenter(Presenter* presenter);

}  // namespace desktop
}  // namespace platform
#endif
