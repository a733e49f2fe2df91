// The seam between the window layer and what presents it.
//
// The layer owns every window's state; a backend only shows that state and turns the user's
// input into the layer's messages (PostMessage, SendMessage, the input helpers). The
// headless backend shows nothing; a Qt 6 Widgets backend lives in a separate shared object
// (platform/qt/) that exports `ulmex_create_qt_backend` and is loaded at process start when
// ULMEX_UI=qt, or when ULMEX_UI is unset, a display is reachable and the object is present.
//
// The change notifications are called with the layer's lock held: a backend reads layer
// state there but never calls a window procedure. wait() is called without the lock, from
// the message loop of the thread whose queue is empty; a backend that has its own event
// source (a display connection) processes it there and may send or post messages.
#pragma once

#include "platform/window.h"

namespace platform::win {

enum class Change {
  Created,
  Destroyed,
  Text,
  Geometry,
  Show,      // visibility or minimised/maximised state
  Enable,
  Style,
  Focus,
  Activate,
  ZOrder,
  Menu,      // the window's menu bar or one of its items
  Painted,   // the window's drawing record changed
  Invalidated,
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  virtual void window_changed(HWND hwnd, Change what) = 0;
  virtual void cursor_changed(HCURSOR cursor, int stock_id) = 0;
  // Blocks until one of fds is readable, the backend has input, or timeout_ms passes
  // (-1: no timeout).
  virtual void wait(const int* fds, int count, int timeout_ms) = 0;
};

// The backend of the process, chosen on first use.
Backend& backend();

// Factory symbol a backend shared object exports.
using BackendFactory = Backend* (*)();
constexpr const char* kBackendFactorySymbol = "ulmex_create_qt_backend";

}  // namespace platform::win
