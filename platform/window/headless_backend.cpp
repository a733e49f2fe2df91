// The headless backend: windows live only in the layer's memory, nothing is shown, and
// waiting is a plain poll() on the descriptors the message loop hands over. The current
// cursor is recorded so tests can see what a program asked for.
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "window/backend.h"
#include "window/headless_backend.h"

namespace platform::win {
namespace {

std::atomic<int> g_cursor_id{0};

class HeadlessBackend final : public Backend {
 public:
  const char* name() const override { return "headless"; }
  void window_changed(HWND, Change) override {}
  void cursor_changed(HCURSOR, int stock_id) override { g_cursor_id.store(stock_id); }
  void wait(const int* fds, int count, int timeout_ms) override {
    std::vector<pollfd> p;
    for (int i = 0; i < count; ++i)
      if (fds[i] >= 0) p.push_back(pollfd{fds[i], POLLIN, 0});
    int rc;
    do {
      rc = ::poll(p.data(), p.size(), timeout_ms);
    } while (rc < 0 && errno == EINTR && timeout_ms < 0);
  }
};

}  // namespace

Backend* make_headless_backend() { return new HeadlessBackend; }
int headless_cursor_id() { return g_cursor_id.load(); }

}  // namespace platform::win
