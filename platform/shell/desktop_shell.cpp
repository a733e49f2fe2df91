// The tray icon and desktop notifications: every call is recorded, then shown by the presenter
// the Qt backend installed; without one (headless) nothing is shown and the calls answer false.
#include <mutex>

#include "platform/desktop_shell.h"

namespace platform::desktop {
namespace {

struct State {
  std::mutex mutex;
  std::vector<Call> calls;
  Presenter* presenter = nullptr;
};

State& state() {
  static State* s = new State;  // outlives every static destructor that may still call in
  return *s;
}

Presenter* current_presenter() {
  std::lock_guard g(state().mutex);
  return state().presenter;
}

void record(Call call) {
  std::lock_guard g(state().mutex);
  state().calls.push_back(std::move(call));
}

}  // namespace

void set_presenter(Presenter* presenter) {
  std::lock_guard g(state().mutex);
  state().presenter = presenter;
}

bool show_tray_icon(const TrayIcon& tray) {
  Presenter* p = current_presenter();
  const bool shown = p && p->show_tray_icon(tray);
  record({.kind = Call::Kind::ShowTray, .tray = tray, .title = {}, .body = {}, .shown = shown});
  return shown;
}

void remove_tray_icon() {
  if (Presenter* p = current_presenter()) p->remove_tray_icon();
  record({.kind = Call::Kind::RemoveTray, .tray = {}, .title = {}, .body = {}, .shown = false});
}

bool notify(const std::string& title, const std::string& body) {
  Presenter* p = current_presenter();
  const bool shown = p && p->notify(title, body);
  record({.kind = Call::Kind::Notify, .tray = {}, .title = title, .body = body, .shown = shown});
  return shown;
}

std::vector<Call> calls() {
  std::lock_guard g(state().mutex);
  return state().calls;
}

void clear_calls() {
  std::lock_guard g(state().mutex);
  state().calls.clear();
}

}  // namespace platform::desktop
