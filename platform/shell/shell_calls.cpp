// The record of shell calls, the open-file handlers and the presenter of the process.
#include <algorithm>
#include <mutex>

#include "shell/shell_backend.h"

namespace platform::shell {
namespace {

// State shared by every function below; each one reads or writes it only while holding `mutex`.
struct Handlers {
  std::mutex mutex;
  std::vector<Call> calls;
  std::vector<std::pair<int, OpenFileHandler>> open_file;  // newest last
  // Ids start at 1 and only grow, so an id of 0 can mark a registration that owns nothing, which
  // the destructor skips.
  int next_id = 1;
  Presenter* presenter = nullptr;
};

// Allocated once and never deleted, so the registry stays usable while other static objects are
// being destroyed.
Handlers& handlers() {
  static Handlers* h = new Handlers;
  return *h;
}

}  // namespace

void set_presenter(Presenter* p) {
  std::lock_guard g(handlers().mutex);
  handlers().presenter = p;
}

Presenter* presenter() {
  std::lock_guard g(handlers().mutex);
  return handlers().presenter;
}

void record(Call call) {
  std::lock_guard g(handlers().mutex);
  handlers().calls.push_back(std::move(call));
}

std::vector<Call> calls() {
  std::lock_guard g(handlers().mutex);
  return handlers().calls;
}

void clear_calls() {
  std::lock_guard g(handlers().mutex);
  handlers().calls.clear();
}

OpenFileRegistration on_open_file(OpenFileHandler handler) {
  std::lock_guard g(handlers().mutex);
  const int id = handlers().next_id++;
  handlers().open_file.emplace_back(id, std::move(handler));
  return OpenFileRegistration(id);
}

// The temporary `gone` takes the old id, and its destructor unregisters the old handler when the
// if block ends. Zeroing o's id means o's own destructor removes nothing.
OpenFileRegistration& OpenFileRegistration::operator=(OpenFileRegistration&& o) noexcept {
  if (this != &o) {
    OpenFileRegistration gone(id_);
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

OpenFileRegistration::~OpenFileRegistration() {
  if (!id_) return;
  std::lock_guard g(handlers().mutex);
  auto& v = handlers().open_file;
  // Entries are erased by id rather than by position, so the remaining handlers keep their order
  // and back() is still the newest.
  v.erase(std::remove_if(v.begin(), v.end(), [this](const auto& e) { return e.first == id_; }), v.end());
}

// The newest handler, copied out so it runs without the lock.
std::optional<OpenFileHandler> current_open_file_handler() {
  std::lock_guard g(handlers().mutex);
  if (handlers().open_file.empty()) return std::nullopt;
  return handlers().open_file.back().second;
}

}  // namespace platform::shell
