// Modal dialogs: DialogBox and friends. The owner (its top-level window) is disabled while
// the dialog runs and enabled again before the dialog is destroyed, so the activation returns to
// it. The dialog's own loop dispatches every message of the thread through the dialog's
// keyboard interface until EndDialog.
//
// Headless there is no user: once the dialog is initialised the automation hook answers it.
// A dialog still open after its handler acted and its queued messages ran, or with no
// handler at all, is named on stderr and the call fails; nothing waits for input that cannot
// come. A handler may leave the dialog to its own timer: the loop then waits in WaitMessage,
// which sleeps through the clock to the next timer (a FakeClock moves there at once), until
// the dialog ends; with no timer left, or none due within kLongestTimerWaitMs of the
// answer, the dialog counts as unanswered.
#include <cstdio>
#include <cstring>

#include "dialogs/automation_hook.h"
#include "dialogs/dialog_manager.h"
#include "platform/clock.h"
#include "platform/msgbox.h"

namespace platform::dialogs {
namespace {

constexpr uint64_t kLongestTimerWaitMs = 60ull * 60 * 1000;

HWND top_level_of(HWND hwnd) {
  HWND w = hwnd;
  while (w && (GetWindowLong(w, GWL_STYLE) & WS_CHILD)) w = GetParent(w);
  return w;
}

bool ended(HWND dlg) {
  DialogState* s = state_of(dlg);
  return !s || s->ended;
}

// Dispatches what is queued; false when WM_QUIT came (it is posted again for the caller).
bool pump(HWND dlg) {
  MSG msg;
  while (!ended(dlg) && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (!IsWindow(dlg) || !handle_dialog_message(dlg, &msg, true)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return true;
}

bool headless() { return std::strcmp(window_backend_name(), "headless") == 0; }

}  // namespace

int run_modal(HINSTANCE instance, const DialogSpec& spec, HWND owner, DLGPROC proc, LPARAM param, int failure,
              const std::string& message_text, UINT message_style, bool message_box) {
  HWND top_owner = top_level_of(owner);
  // The focus goes back where it was when the owner is active again.
  HWND focus_before = GetFocus();
  if (DialogState* os = state_of(top_owner))
    if (focus_before && IsChild(top_owner, focus_before)) os->saved_focus = focus_before;
  const bool reenable = top_owner && IsWindowEnabled(top_owner);
  if (reenable) EnableWindow(top_owner, FALSE);
  HWND dlg = create_dialog_window(instance, spec, owner, proc, param, true);
  auto restore_owner = [&] {
    if (reenable && IsWindow(top_owner)) {
      EnableWindow(top_owner, TRUE);
      SetActiveWindow(top_owner);
    }
  };
  if (!dlg) {
    restore_owner();
    return failure;
  }
  automation::DialogInfo info;
  info.hwnd = dlg;
  info.template_id = spec.template_id;
  info.template_name = spec.template_name;
  info.caption = window_text(dlg);
  info.message_box = message_box;
  info.text = message_text;
  info.style = message_style;

  const bool is_headless = headless();
  bool quit = !pump(dlg);
  size_t record = 0;
  automation::hook::Answer answer = automation::hook::Answer::none;
  if (!ended(dlg) && !quit) answer = automation::hook::answer(info, is_headless, record);
  else record = automation::hook::note(info);
  bool unanswered = false;
  const uint64_t answered_at = platform::clock().monotonic_ms();
  while (!quit && !ended(dlg)) {
    if (!pump(dlg)) break;
    if (ended(dlg)) break;
    if (!is_headless) {
      WaitMessage();
      continue;
    }
    const long next_timer = next_timer_due_ms();
    const uint64_t waited = platform::clock().monotonic_ms() - answered_at;
    if (answer != automation::hook::Answer::leave_open || next_timer < 0 ||
        waited + static_cast<uint64_t>(next_timer) > kLongestTimerWaitMs) {
      unanswered = true;
      break;
    }
    WaitMessage();
  }
  DialogState* s = state_of(dlg);
  int result = s && s->ended ? s->result : failure;
  if (unanswered) {
    std::fprintf(stderr, "platform: modal %s was left unanswered%s\n",
                 automation::hook::describe_dialog(info).c_str(),
                 answer == automation::hook::Answer::none ? " (no automation handler)" : " by its handler");
    result = failure;
  }
  automation::hook::finish(record, result, !unanswered);
  restore_owner();
  DestroyWindow(dlg);
  if (focus_before && IsWindow(focus_before) && GetFocus() != focus_before) SetFocus(focus_before);
  return result;
}

}  // namespace platform::dialogs

using namespace platform;

namespace platform {
int dialog_box(HINSTANCE instance, const DialogSpec& spec, HWND owner, DLGPROC proc, LPARAM param) {
  return dialogs::run_modal(instance, spec, owner, proc, param, -1);
}
}  // namespace platform

namespace {
bool load(HINSTANCE instance, LPCSTR name, DialogSpec& spec) {
  if (load_dialog_spec(instance, name, spec)) return true;
  if (IS_INTRESOURCE(name))
    std::fprintf(stderr, "platform: no dialog template %u in module %u\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)), instance);
  else
    std::fprintf(stderr, "platform: no dialog template \"%s\" in module %u\n", name, instance);
  return false;
}
}  // namespace

extern "C" {

int DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  DialogSpec spec;
  if (!load(instance, name, spec)) return -1;
  return dialogs::run_modal(instance, spec, owner, proc, param, -1);
}

int DialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, name, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  DialogSpec spec;
  if (!load(instance, name, spec)) return 0;
  return create_dialog(instance, spec, owner, proc, param);
}

HWND CreateDialog(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc) {
  return CreateDialogParam(instance, name, owner, proc, 0);
}

}  // extern "C"
