// A window class that records the messages it gets, for the window layer's tests.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/window.h"

namespace window_test {

using namespace platform;

struct Received {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Every message of every recording window lands here; a test may answer a message itself.
struct Recorder {
  std::vector<Received> log;
  std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM)>> answers;
  std::vector<UINT> of(HWND hwnd) const {
    std::vector<UINT> out;
    for (auto& r : log)
      if (r.hwnd == hwnd) out.push_back(r.msg);
    return out;
  }
  int count(HWND hwnd, UINT msg) const {
    int n = 0;
    for (auto& r : log) n += r.hwnd == hwnd && r.msg == msg;
    return n;
  }
  void clear() { log.clear(); }
};

inline Recorder& recorder() {
  static Recorder r;
  return r;
}

inline LRESULT recording_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  recorder().log.push_back({hwnd, msg, wParam, lParam});
  auto it = recorder().answers.find(msg);
  if (it != recorder().answers.end()) return it->second(hwnd, wParam, lParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

inline const char* recording_class() {
  static bool done = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = recording_proc;
    wc.cbWndExtra = 24;
    wc.lpszClassName = "RecordingWindow";
    wc.style = CS_GLOBALCLASS;
    return RegisterClass(&wc) != 0;
  }();
  (void)done;
  return "RecordingWindow";
}

inline HWND make_top(const char* title = "Top", DWORD style = WS_OVERLAPPEDWINDOW, HWND owner = 0) {
  return CreateWindow(recording_class(), title, style, 10, 20, 300, 200, owner, 0, 0, nullptr);
}

inline HWND make_child(HWND parent, int id, DWORD style = WS_CHILD | WS_VISIBLE) {
  return CreateWindow(recording_class(), "child", style, 5, 6, 50, 20, parent, static_cast<HMENU>(id), 0, nullptr);
}

// Destroys what a test left behind and empties the queue and the log.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder().clear();
    recorder().answers.clear();
  }
  void TearDown() override {
    recorder().answers.clear();
    EnumWindows([](HWND h, LPARAM) { DestroyWindow(h); return TRUE; }, 0);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    recorder().clear();
  }
};

}  // namespace window_test
