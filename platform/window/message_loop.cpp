// Sending, posting and the message loop of each thread; timers; DefWindowProc.
//
// SendMessage calls the window procedure at once. Posted messages wait in the queue of the
// thread that created the window. A queue gives out, in this order: posted messages (oldest
// first), WM_QUIT, WM_PAINT for a window with an invalid area, WM_TIMER for the timer that
// fell due first. So WM_TIMER comes only when nothing else is waiting, and a timer that fell
// due several times while the program was busy gives one WM_TIMER, as on the platform.
//
// Waiting: with the system clock the loop sleeps in the backend's wait() until the next
// timer is due, a message is posted from another thread (eventfd) or another process sends a
// request; with a replaced clock (a test's FakeClock) it waits for the next timer through
// the clock's sleep_ms, which returns at once and moves the clock.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/clock.h"
#include "window/backend.h"
#include "window/window_state.h"

namespace platform::win {
namespace {

// Taken when the shared object is loaded, before any test can install its own clock.
Clock* const g_system_clock = &platform::clock();

thread_local std::shared_ptr<ThreadQueue> t_queue;
thread_local int t_send_depth = 0;
thread_local std::array<BYTE, 256> t_key_state{};

bool in_range(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

bool window_matches(HWND msg_hwnd, HWND filter) {
  if (filter == 0) return true;
  return msg_hwnd == filter || IsChild(filter, msg_hwnd);
}

uint64_t now_ms() { return platform::clock().monotonic_ms(); }

void note_key(const MSG& m) {
  BYTE vk = static_cast<BYTE>(m.wParam);
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    if (!(t_key_state[vk] & 0x80)) t_key_state[vk] ^= 0x01;  // toggle bit
    t_key_state[vk] |= 0x80;
  } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
    t_key_state[vk] &= static_cast<BYTE>(~0x80);
  }
}

// First window of this queue (parents before children) that needs painting.
HWND find_paint(const ThreadQueue* q, HWND filter) {
  State& s = state();
  std::vector<HWND> stack(s.top_level.rbegin(), s.top_level.rend());
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    Window* w = find(h);
    if (!w || !(w->style & WS_VISIBLE) || w->show == ShowState::Minimized) continue;
    if (w->invalid && w->queue.get() == q && window_matches(h, filter)) return h;
    stack.insert(stack.end(), w->children.rbegin(), w->children.rend());
  }
  return 0;
}

// Takes the next message for the filter, or returns false.
bool retrieve(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  // Requests of other processes are carried out here and never reach the program.
  std::vector<HWND> restores;
  {
    std::lock_guard ql(q.mutex);
    for (auto it = q.posted.begin(); it != q.posted.end();) {
      if (it->message == kRemoteRestoreMessage) {
        restores.push_back(it->hwnd);
        it = q.posted.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (HWND h : restores) restore_and_activate(h);

  {
    // Window filters need the tree; take the layer's lock before the queue's.
    auto l = lock();
    std::lock_guard ql(q.mutex);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (!in_range(it->message, lo, hi)) continue;
      if (filter && !window_matches(it->hwnd, filter)) continue;
      *out = *it;
      if (remove) q.posted.erase(it);
      q.message_time = out->time;
      if (remove) note_key(*out);
      return true;
    }
    if (q.quit && in_range(WM_QUIT, lo, hi)) {
      *out = MSG{0, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, GetTickCount(), {0, 0}};
      if (remove) q.quit = false;
      return true;
    }
  }
  {
    auto l = lock();
    if (in_range(WM_PAINT, lo, hi)) {
      if (HWND h = find_paint(&q, filter)) {
        *out = MSG{h, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
        return true;
      }
    }
    if (in_range(WM_TIMER, lo, hi)) {
      uint64_t now = now_ms();
      std::lock_guard ql(q.mutex);
      Timer* best = nullptr;
      for (Timer& t : q.timers) {
        if (t.due > now) continue;
        if (filter && (t.hwnd == 0 || !window_matches(t.hwnd, filter))) continue;
        if (!best || t.due < best->due) best = &t;
      }
      if (best) {
        *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc),
                   static_cast<DWORD>(now), {0, 0}};
        if (remove) best->due = now + best->elapse;
        q.message_time = out->time;
        return true;
      }
    }
  }
  return false;
}

// Milliseconds until the queue's next timer is due; -1 when it has none.
int64_t next_timer_in(ThreadQueue& q) {
  std::lock_guard ql(q.mutex);
  if (q.timers.empty()) return -1;
  uint64_t now = now_ms();
  uint64_t due = UINT64_MAX;
  for (const Timer& t : q.timers) due = std::min(due, t.due);
  return due <= now ? 0 : static_cast<int64_t>(due - now);
}

void wait_for_work(ThreadQueue& q) {
  int64_t timeout = next_timer_in(q);
  if (timeout == 0) return;
  std::array<int, 2> fds{q.wake_fd, remote_request_fd()};
  if (&platform::clock() == g_system_clock || timeout < 0) {
    int ms = timeout < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeout, 1 << 30));
    backend().wait(fds.data(), static_cast<int>(fds.size()), ms);
  } else {
    // A test's clock: see whether something arrived, else let the clock run to the timer.
    backend().wait(fds.data(), static_cast<int>(fds.size()), 0);
    bool woke = false;
    {
      std::lock_guard ql(q.mutex);
      woke = !q.posted.empty() || q.quit;
    }
    if (!woke) platform::clock().sleep_ms(static_cast<uint64_t>(timeout));
  }
  q.drain_wake();
}

}  // namespace

ThreadQueue::ThreadQueue() { wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
ThreadQueue::~ThreadQueue() {
  if (wake_fd >= 0) ::close(wake_fd);
}
void ThreadQueue::wake() {
  uint64_t one = 1;
  if (wake_fd >= 0) {
    ssize_t n = ::write(wake_fd, &one, sizeof one);
    (void)n;  // a full counter already wakes the reader
  }
}
void ThreadQueue::drain_wake() {
  uint64_t v;
  if (wake_fd >= 0) {
    ssize_t n = ::read(wake_fd, &v, sizeof v);
    (void)n;  // nothing to read is fine
  }
}

std::shared_ptr<ThreadQueue> current_queue() {
  if (!t_queue) t_queue = std::make_shared<ThreadQueue>();
  return t_queue;
}

}  // namespace platform::win

namespace platform {
using namespace win;

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  ++t_send_depth;
  LRESULT r = proc(hwnd, msg, wParam, lParam);
  --t_send_depth;
  return r;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd & kRemoteHandleBit) {
    // Another process's window understands only the requests to come forward.
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE) OpenIcon(hwnd);
    return 0;
  }
  WNDPROC proc;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return CallWindowProc(proc, hwnd, msg, wParam, lParam);
}

BOOL InSendMessage(void) { return t_send_depth > 0; }

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd == 0) {
    q = current_queue();
  } else {
    if (hwnd & kRemoteHandleBit) {
      if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE) return OpenIcon(hwnd);
      return FALSE;
    }
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return FALSE;
    q = w->queue;
  }
  {
    std::lock_guard ql(q->mutex);
    q->posted.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), {0, 0}});
  }
  q->wake();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto q = current_queue();
  {
    std::lock_guard ql(q->mutex);
    q->quit = true;
    q->quit_code = exitCode;
  }
  q->wake();
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  auto q = current_queue();
  for (;;) {
    handle_remote_requests();
    if (retrieve(*q, msg, hwnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    wait_for_work(*q);
  }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (!msg) return FALSE;
  auto q = current_queue();
  handle_remote_requests();
  return retrieve(*q, msg, hwnd, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WaitMessage(void) {
  auto q = current_queue();
  MSG m;
  handle_remote_requests();
  if (!retrieve(*q, &m, 0, 0, 0, false)) wait_for_work(*q);
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  UINT vk = static_cast<UINT>(msg->wParam);
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  int ch = -1;
  if (vk >= 'A' && vk <= 'Z') ch = shift ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
  else if (vk >= '0' && vk <= '9') ch = static_cast<int>(vk);
  else if (vk == VK_SPACE) ch = ' ';
  else if (vk == VK_RETURN) ch = '\r';
  else if (vk == VK_BACK) ch = '\b';
  else if (vk == VK_TAB) ch = '\t';
  else if (vk == VK_ESCAPE) ch = 0x1B;
  if (ch < 0) return FALSE;
  return PostMessage(msg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), msg->lParam);
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, static_cast<UINT>(msg->wParam), GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  if (msg->message == WM_PAINT) {
    {
      auto l = lock();
      Window* w = find(msg->hwnd);
      if (!w) return 0;
      w->painting = false;
    }
    LRESULT r = SendMessage(msg->hwnd, WM_PAINT, 0, 0);
    // A procedure that neither painted nor validated would get WM_PAINT forever.
    auto l = lock();
    Window* w = find(msg->hwnd);
    if (w && !w->painting && w->invalid) mark_painted(msg->hwnd);
    return r;
  }
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LONG GetMessageTime(void) { return static_cast<LONG>(current_queue()->message_time); }

short GetKeyState(int virtKey) {
  BYTE s = t_key_state[static_cast<BYTE>(virtKey)];
  return static_cast<short>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return 0;
    q = w->queue;
  } else {
    q = current_queue();
  }
  UINT elapse = std::max<UINT>(elapseMs, 1);
  uint64_t due = now_ms() + elapse;
  {
    std::lock_guard ql(q->mutex);
    if (!hwnd) {
      // Timers without a window get an id of their own, unique in the queue.
      UINT candidate = 0x7F00;
      while (std::any_of(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return t.hwnd == 0 && t.id == candidate; }))
        ++candidate;
      id = candidate;
    }
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it != q->timers.end())
      *it = Timer{hwnd, id, elapse, proc, due};
    else
      q->timers.push_back(Timer{hwnd, id, elapse, proc, due});
  }
  q->wake();
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return FALSE;
    q = w->queue;
  } else {
    q = current_queue();
  }
  std::lock_guard ql(q->mutex);
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == q->timers.end()) return FALSE;
  q->timers.erase(it);
  return TRUE;
}

bool pump_one_message() {
  MSG m;
  if (!PeekMessage(&m, 0, 0, 0, PM_NOREMOVE) || m.message == WM_QUIT) return false;
  PeekMessage(&m, 0, 0, 0, PM_REMOVE);
  TranslateMessage(&m);
  DispatchMessage(&m);
  return true;
}

int pump_pending_messages() {
  int n = 0;
  while (pump_one_message()) ++n;
  return n;
}

long next_timer_due_ms() { return static_cast<long>(next_timer_in(*current_queue())); }

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_SETTEXT: {
      auto l = lock();
      Window* w = find(hwnd);
      if (!w) return FALSE;
      const char* text = reinterpret_cast<const char*>(lParam);
      w->text = text ? text : "";
      backend().window_changed(hwnd, Change::Text);
      l.unlock();
      registry_update(hwnd);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      auto l = lock();
      Window* w = find(hwnd);
      if (!w) {
        buffer[0] = '\0';
        return 0;
      }
      size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      auto l = lock();
      Window* w = find(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_PAINT:
      mark_painted(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return erase_background(hwnd, static_cast<HDC>(wParam));
    case WM_CTLCOLOR:
      return default_control_colour(static_cast<HDC>(wParam), HIWORD(lParam));
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_SETCURSOR: {
      HCURSOR c;
      {
        auto l = lock();
        Window* w = find(hwnd);
        c = w ? w->cls->cursor : 0;
      }
      if (c) SetCursor(c);
      return c ? TRUE : FALSE;
    }
    default:
      return 0;
  }
}

}  // namespace platform
