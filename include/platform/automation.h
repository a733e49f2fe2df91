/* User input and the automation hook.
 *
 * platform::user: functions that act as the user does (click, double-click, type, press a
 * key, pick a list or combo item, check a box). They produce the messages the user's action
 * produces (mouse and key messages through the dialog manager's keyboard interface, focus
 * changes, notifications), synchronously: when a call returns, every handler has run. A
 * control that is disabled or hidden, or inside a disabled window, ignores them and the call
 * answers false. The automation hook and the Qt backend both act through them.
 *
 * platform::automation: a test or a scripted run says what to do when a modal dialog (by
 * template id, template name or caption) or a message box (by text or caption) opens. The
 * modal loop runs the first matching handler once the dialog is initialised; the handler acts
 * through platform::user, so the dialog procedure sees what a user would make it see. A
 * handler may also do nothing and leave the dialog to its own timer (the clock may be a
 * FakeClock: the loop then moves it on to the next timer). A modal dialog with no handler in
 * headless mode is answered by the fallback: by default none, so the dialog is named on
 * stderr and the call fails (DialogBox -1, MessageBox 0); a scripted run may install a
 * default answer instead. Every modal dialog and message box is recorded in the history. */
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace user {

/* Mouse */
PLATFORM_EXPORT bool click(HWND control);
PLATFORM_EXPORT bool double_click(HWND control);
/* A list box line or a combo box list line (the list is scrolled to it first). */
PLATFORM_EXPORT bool click_item(HWND list, int index);
PLATFORM_EXPORT bool double_click_item(HWND list, int index);
/* Clicks a check box or radio button until it shows the wanted state. */
PLATFORM_EXPORT bool set_check(HWND button, bool checked);

/* Keyboard, delivered to the window that has the focus, through the dialog manager of the
 * dialog that holds it. `shift` holds Shift down during the key. */
PLATFORM_EXPORT bool press_key(UINT virtual_key, bool shift = false);
/* Alt with a character (1251), as WM_SYSCHAR: a dialog's mnemonics. */
PLATFORM_EXPORT bool press_alt_key(char character);
/* Types characters (1251 bytes); "\r\n" or "\r" presses Enter. */
PLATFORM_EXPORT bool type_text(std::string_view text);
/* Focuses the control (as a click would), selects all its text and types the new one. */
PLATFORM_EXPORT bool replace_text(HWND edit_or_combo, std::string_view text);
/* Puts the focus on a control as a click or Tab would (without pressing anything). */
PLATFORM_EXPORT bool focus(HWND control);

}  // namespace user

namespace automation {

/* What the hook knows of an open modal dialog or message box. */
struct DialogInfo {
  HWND hwnd = 0;
  int template_id = -1;           /* numeric template, or -1 */
  std::string template_name;      /* named template, or empty */
  std::string caption;            /* window text when the dialog opened (1251) */
  bool message_box = false;
  std::string text;               /* message box text (1251) */
  UINT style = 0;                 /* message box style */
};

/* Actions on one open dialog, addressed by control id. Each acts as the user would and
 * answers false when the control is missing or does not take the action. */
class PLATFORM_EXPORT Dialog {
 public:
  explicit Dialog(const DialogInfo& info) : info_(info) {}
  const DialogInfo& info() const { return info_; }
  HWND hwnd() const { return info_.hwnd; }
  HWND item(int id) const;

  bool click(int id);
  bool double_click(int id);
  bool set_text(int id, std::string_view text);  /* types into an edit or combo box */
  bool check(int id, bool checked = true);
  bool select(int id, int index);                 /* click a list or combo line */
  bool select(int id, std::string_view text);     /* the first line that begins with text */
  bool double_click_item(int id, int index);
  bool enter();
  bool escape();
  bool tab(bool backwards = false);
  bool key(UINT virtual_key, bool shift = false);

  std::string text(int id) const;  /* control text as stored (1251) */
  bool checked(int id) const;
  bool is_open() const;

 private:
  DialogInfo info_;
};

using Handler = std::function<void(Dialog&)>;

/* Which dialogs a handler answers. Empty fields match anything; texts match when they are
 * contained in the dialog's (1251 bytes, case counts). */
struct Match {
  int template_id = -1;
  std::string template_name;
  std::string caption;
  bool message_box = false;  /* true: only message boxes; false: only dialogs */
  std::string text;          /* message boxes: part of the text */
};

PLATFORM_EXPORT Match dialog(int template_id);
PLATFORM_EXPORT Match dialog_named(std::string_view template_name);
PLATFORM_EXPORT Match dialog_captioned(std::string_view caption);
PLATFORM_EXPORT Match message_box(std::string_view text_part, std::string_view caption_part = {});

/* Ready-made handlers. */
PLATFORM_EXPORT Handler click(int id);
PLATFORM_EXPORT Handler press_enter();
PLATFORM_EXPORT Handler press_escape();
/* Does nothing: the dialog ends by its own means (a timer). */
PLATFORM_EXPORT Handler leave_open();

/* A registered handler; removed when the object goes. `times` 0 means any number of times,
 * otherwise the handler is used up after that many dialogs. Handlers are tried newest
 * first. */
class PLATFORM_EXPORT Registration {
 public:
  Registration() = default;
  explicit Registration(int id) : id_(id) {}
  Registration(Registration&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  Registration& operator=(Registration&& other) noexcept;
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  /* Number of dialogs this handler answered so far. */
  int uses() const;

 private:
  int id_ = 0;
};

[[nodiscard]] PLATFORM_EXPORT Registration on(Match match, Handler handler, int times = 0);

/* The answer for modal dialogs that no handler matches, in headless mode. */
enum class Fallback {
  fail,           /* name the dialog on stderr; DialogBox -1, MessageBox 0 (the default) */
  press_enter,    /* message boxes printed to stderr, then Enter (the default button) */
  press_escape,   /* message boxes printed to stderr, then Escape (Cancel where there is one) */
};
PLATFORM_EXPORT void set_fallback(Fallback fallback);
PLATFORM_EXPORT Fallback fallback();

/* One opened modal dialog or message box, in the order they opened. */
struct Record {
  DialogInfo info;
  int result = 0;
  bool answered = false;  /* false: no handler and no fallback answered it */
};
PLATFORM_EXPORT std::vector<Record> history();
PLATFORM_EXPORT void clear_history();

/* What a dialog says, as one line of UTF-8: "CAPTION: TEXT" (a message box's text, or the
 * visible static texts of a dialog in their order), with line breaks and runs of blanks
 * closed up; "(a message without text)" when it says nothing. For programs that print on a
 * terminal what they would show in a window. */
PLATFORM_EXPORT std::string dialog_line(const DialogInfo& info);

/* Keeps what every dialog and message box of the process says, one dialog_line each, in
 * order (dialog_lines_said). With `print` (no display), each line not said before is written
 * once to stderr after "PROGRAM: " and the dialog is answered with Enter; without, it stays
 * for the user. Only the first call counts. */
PLATFORM_EXPORT void watch_dialogs(const char* program, bool print);
PLATFORM_EXPORT const std::vector<std::string>& dialog_lines_said();

/* MessageBeep calls recorded headless, oldest first. */
PLATFORM_EXPORT std::vector<UINT> beeps();
PLATFORM_EXPORT void clear_beeps();

/* Removes every handler, the history and the beeps; the fallback back to fail. For tests. */
PLATFORM_EXPORT void reset();

}  // namespace automation
}  // namespace platform
#endif
