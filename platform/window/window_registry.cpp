// FindWindow over this process's top-level windows (other processes: to come).
#include <strings.h>

#include "window/window_state.h"

namespace platform::win {

HWND find_local_window(LPCSTR className, LPCSTR windowName) {
  auto l = lock();
  for (HWND h : state().top_level) {
    Window* w = find(h);
    if (!w || w->destroying) continue;
    if (className && !IS_INTRESOURCE(className) && strcasecmp(w->cls->name.c_str(), className) != 0) continue;
    if (windowName && w->text != windowName) continue;
    return h;
  }
  return 0;
}

void registry_add(HWND) {}
void registry_update(HWND) {}
void registry_remove(HWND) {}
int remote_request_fd() { return -1; }
void handle_remote_requests() {}
bool request_remote_restore(HWND, bool) { return false; }
std::string remote_window_text(HWND) { return {}; }

}  // namespace platform::win

namespace platform {
bool is_remote_window(HWND) { return false; }
HWND FindWindow(LPCSTR className, LPCSTR windowName) { return win::find_local_window(className, windowName); }
}  // namespace platform
