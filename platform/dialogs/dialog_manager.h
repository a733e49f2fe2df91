// Internal interface of the dialog manager, shared by its files (creation and window
// procedure, keyboard interface, modal loop, message box, user input).
#pragma once

#include <string>

#include "platform/dialog.h"

namespace platform::dialogs {

struct DialogState {
  bool modal = false;
  bool ended = false;
  int result = 0;
  int default_id = 0;  // 0: none (Enter then gives IDOK)
  HWND saved_focus = 0;
  HFONT font = 0;      // the font the controls were given (WM_SETFONT)
  HFONT own_font = 0;  // the template's font, made for this dialog and deleted with it
  int base_x = 8, base_y = 16;
  int template_id = -1;
  std::string template_name;
};

HWND create_dialog_window(HINSTANCE instance, const DialogSpec& spec, HWND owner, DLGPROC proc, LPARAM param,
                          bool modal);
LRESULT def_dlg_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// The state of a dialog window, or nullptr; valid while the dialog exists.
DialogState* state_of(HWND dialog);

// The dialog that holds a window (itself, or the nearest dialog above it), or 0.
HWND dialog_of(HWND hwnd);
// The direct child of the dialog that holds the window (a combo box for its edit field).
HWND control_of(HWND dialog, HWND hwnd);

// Focus to a control as Tab does: an edit gets its whole text selected.
void set_dialog_focus(HWND dialog, HWND control);

// IsDialogMessage without TranslateMessage (the caller delivers the characters itself).
bool handle_dialog_message(HWND dialog, MSG* msg, bool translate);

// Runs a dialog modally; answers the EndDialog result, or `failure` when the dialog could
// not be made or was left unanswered.
int run_modal(HINSTANCE instance, const DialogSpec& spec, HWND owner, DLGPROC proc, LPARAM param, int failure,
              const std::string& message_text = {}, UINT message_style = 0, bool message_box = false);

// Shift as the user's input functions hold it (besides the keyboard state of the queue).
bool shift_held();
void set_shift_held(bool held);

}  // namespace platform::dialogs
