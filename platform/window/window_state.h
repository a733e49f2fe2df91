// The window layer's own state: classes, the window tree, per-thread queues and timers.
//
// One recursive mutex guards all of it. It is never held while a window procedure, a timer
// callback or a backend runs, so procedures may call back into the layer freely (SendMessage
// is re-entrant). Code that needs a window's fields copies them under the lock, unlocks,
// then calls out.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/menu.h"
#include "platform/window.h"

namespace platform::win {

// Local handles are 1..kMaxLocalHandle; the upper half of the 16-bit range names windows of
// other processes (see remote_windows.cpp).
constexpr HWND kMaxLocalHandle = 0x7FFF;
constexpr HWND kRemoteHandleBit = 0x8000;

// A posted message the layer handles itself inside the message loop: a request of another
// process to restore and activate one of our windows.
constexpr UINT kRemoteRestoreMessage = 0x03F0;

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int class_extra = 0;
  int window_extra = 0;
  HINSTANCE instance = 0;
  HICON icon = 0;
  HCURSOR cursor = 0;
  HBRUSH background = 0;
  std::string menu_name;  // empty with menu_id 0: none
  WORD menu_id = 0;
  std::vector<uint8_t> extra;
  int windows = 0;  // live windows of the class (a class in use cannot be unregistered)
};

enum class ShowState { Normal, Minimized, Maximized };

struct Timer {
  HWND hwnd = 0;
  UINT id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  uint64_t due = 0;
};

// The message queue of one thread: posted messages, the quit flag, timers. Other threads post
// here under `mutex` and wake the owner through `wake_fd`.
struct ThreadQueue {
  ThreadQueue();
  ~ThreadQueue();
  std::mutex mutex;
  std::deque<MSG> posted;
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  int wake_fd = -1;
  std::thread::id thread = std::this_thread::get_id();
  DWORD message_time = 0;
  void wake();
  void drain_wake();
};

struct Window {
  HWND handle = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  HINSTANCE instance = 0;
  HWND parent = 0;  // children: the parent window
  HWND owner = 0;   // top-level windows: the owner, or 0
  std::vector<HWND> children;  // z-order, topmost first
  DWORD style = 0;
  DWORD ex_style = 0;
  int id = 0;  // control id of a child
  std::string text;
  RECT rect{};  // screen coordinates (top-level) or the parent's client coordinates (child)
  RECT normal_rect{};  // the rectangle a restore gives back
  ShowState show = ShowState::Normal;
  LONG_PTR user_data = 0;
  std::vector<uint8_t> extra;
  HMENU menu = 0;
  HMENU system_menu = 0;
  bool invalid = false;
  bool erase = false;
  RECT update{};
  bool destroying = false;
  bool created = false;  // WM_CREATE answered; before that the window is being built
  bool painting = false;  // BeginPaint was called since WM_PAINT was dispatched
  bool in_registry = false;  // announced to other processes (top-level windows)
  bool hidden_with_owner = false;  // hidden because its owner was minimised
  std::shared_ptr<ThreadQueue> queue;
};

struct State {
  std::recursive_mutex mutex;
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::vector<std::unique_ptr<Window>> windows;  // indexed by handle
  std::vector<HWND> top_level;  // z-order, topmost first
  HWND next_handle = 1;
  HWND focus = 0;
  HWND active = 0;
  HWND capture = 0;
  HCURSOR cursor = 0;
};

State& state();
using Lock = std::unique_lock<std::recursive_mutex>;
inline Lock lock() { return Lock(state().mutex); }

// Lookups under the lock; null when the handle is not a live local window.
Window* find(HWND hwnd);
// The calling thread's queue, created on first use.
std::shared_ptr<ThreadQueue> current_queue();

std::shared_ptr<WindowClass> find_class(LPCSTR name, HINSTANCE instance);
bool is_top_level(const Window& w);
// Screen position of a window's client origin.
POINT client_origin(HWND hwnd);

// Messages the layer sends while it changes state.
LRESULT send(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

// The layer's answer to activation and restore requests of other processes.
void restore_and_activate(HWND hwnd);

// Announces and withdraws top-level windows for FindWindow in other processes.
void registry_add(HWND hwnd);
void registry_update(HWND hwnd);
void registry_remove(HWND hwnd);
// Descriptor the message loop watches for requests of other processes (-1: none yet).
int remote_request_fd();
// Reads pending requests and posts them to the windows they name.
void handle_remote_requests();
// Asks the process owning a remote window to show (and with restore, restore) and activate it.
bool request_remote_restore(HWND hwnd, bool restore);
// Title of a remote window as its process announced it.
std::string remote_window_text(HWND hwnd);
// Local top-level window matching FindWindow's arguments, or 0.
HWND find_local_window(LPCSTR className, LPCSTR windowName);

// Gives a new top-level window its class's menu.
void attach_class_menu(HWND hwnd);
// Menus of a window, torn down with it.
void destroy_window_menus(HWND hwnd);
// Paint state cleared by BeginPaint/EndPaint.
void mark_painted(HWND hwnd);
// DefWindowProc's WM_ERASEBKGND and WM_CTLCOLOR (drawing lives in the GDI part).
LRESULT erase_background(HWND hwnd, HDC hdc);
LRESULT default_control_colour(HDC hdc, UINT kind);

}  // namespace platform::win
