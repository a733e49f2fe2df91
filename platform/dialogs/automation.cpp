// The automation hook: handlers registered by tests and scripted runs, the fallback for
// unanswered dialogs, the history of modal dialogs and message boxes, and the beeps.
// Handlers run outside the registry's lock, so a handler may open dialogs of its own.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "dialogs/automation_hook.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace platform::automation {
namespace {

// times 0 means unlimited; uses counts how often the entry has answered a dialog.
struct Entry {
  int id;
  Match match;
  std::shared_ptr<Handler> handler;
  int times;
  int uses = 0;
};

// Every field is read and written only under mutex.
struct Registry {
  std::mutex mutex;
  std::vector<Entry> entries;
  int next_id = 1;
  Fallback fallback = Fallback::fail;
  std::vector<Record> history;
  std::vector<UINT> beeps;
};

Registry& registry() {
  // Allocated and never freed, so the static Registrations made by watch_dialogs can still reach
  // it when their destructors run at exit.
  static auto* r = new Registry();
  return *r;
}

bool contains(const std::string& haystack, const std::string& needle) {
  // An empty needle matches anything, which makes an empty caption or text in a Match a wildcard.
  return needle.empty() || haystack.find(needle) != std::string::npos;
}

// message_box must agree exactly; a negative template_id and an empty template name match any
// dialog. Names are compared without case in code page 1251.
bool matches(const Match& m, const DialogInfo& info) {
  if (m.message_box != info.message_box) return false;
  if (m.template_id >= 0 && m.template_id != info.template_id) return false;
  if (!m.template_name.empty() && compare_nocase_1251(m.template_name, info.template_name) != 0) return false;
  return contains(info.caption, m.caption) && contains(info.text, m.text);
}

std::string describe(const DialogInfo& info) {
  std::string d = info.message_box ? "message box" : "dialog";
  if (info.template_id >= 0) d += " " + std::to_string(info.template_id);
  if (!info.template_name.empty()) d += " \"" + info.template_name + "\"";
  d += " captioned \"" + info.caption + "\"";
  if (info.message_box) d += " saying \"" + info.text + "\"";
  return d;
}

// Set by the leave_open handler and read by answer right after the handler returns, on the same
// thread.
thread_local bool t_leave_open = false;

}  // namespace

HWND Dialog::item(int id) const { return GetDlgItem(info_.hwnd, id); }
bool Dialog::click(int id) { return user::click(item(id)); }
bool Dialog::double_click(int id) { return user::double_click(item(id)); }
bool Dialog::set_text(int id, std::string_view text) { return user::replace_text(item(id), text); }
bool Dialog::check(int id, bool checked) { return user::set_check(item(id), checked); }
bool Dialog::select(int id, int index) { return user::click_item(item(id), index); }
// FINDSTRING with a start of -1 searches the whole list from its first item for an entry beginning
// with the text.
bool Dialog::select(int id, std::string_view text) {
  HWND list = item(id);
  if (!list) return false;
  const bool combo = window_class_name(list) == "COMBOBOX";
  std::string t(text);
  LRESULT index = SendMessage(list, combo ? CB_FINDSTRING : LB_FINDSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(t.c_str()));
  return index >= 0 && user::click_item(list, static_cast<int>(index));
}
bool Dialog::double_click_item(int id, int index) { return user::double_click_item(item(id), index); }
bool Dialog::enter() { return key(VK_RETURN); }
bool Dialog::escape() { return key(VK_ESCAPE); }
bool Dialog::tab(bool backwards) { return key(VK_TAB, backwards); }
bool Dialog::key(UINT virtual_key, bool shift) {
  if (!is_open()) return false;
  HWND focus = GetFocus();
  // Moves the focus into the dialog first when it is elsewhere, so the simulated key reaches the
  // dialog.
  if (!focus || (focus != info_.hwnd && !IsChild(info_.hwnd, focus))) SetFocus(info_.hwnd);
  return user::press_key(virtual_key, shift);
}
std::string Dialog::text(int id) const {
  HWND w = item(id);
  if (!w) return {};
  // The string is sized to the text length; WM_GETTEXT is given size() + 1 so its terminator lands
  // in the null slot std::string keeps past its end.
  std::string out(static_cast<size_t>(SendMessage(w, WM_GETTEXTLENGTH, 0, 0)), '\0');
  SendMessage(w, WM_GETTEXT, out.size() + 1, reinterpret_cast<LPARAM>(out.data()));
  return out;
}
bool Dialog::checked(int id) const { return IsDlgButtonChecked(info_.hwnd, id) == BST_CHECKED; }
bool Dialog::is_open() const { return IsWindow(info_.hwnd) != FALSE; }

Match dialog(int template_id) {
  Match m;
  m.template_id = template_id;
  return m;
}
Match dialog_named(std::string_view name) {
  Match m;
  m.template_name = name;
  return m;
}
Match dialog_captioned(std::string_view caption) {
  Match m;
  m.caption = caption;
  return m;
}
Match message_box(std::string_view text_part, std::string_view caption_part) {
  Match m;
  m.message_box = true;
  m.text = text_part;
  m.caption = caption_part;
  return m;
}

Handler click(int id) {
  return [id](Dialog& d) { d.click(id); };
}
Handler press_enter() {
  return [](Dialog& d) { d.enter(); };
}
Handler press_escape() {
  return [](Dialog& d) { d.escape(); };
}
Handler leave_open() {
  return [](Dialog&) { t_leave_open = true; };
}

// The old id goes to a temporary whose destructor removes the old entry; other is set to 0 so its
// own destructor removes nothing.
Registration& Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    Registration gone(id_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

Registration::~Registration() {
  if (!id_) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Removes only this registration's entry; after reset it finds nothing.
  std::erase_if(r.entries, [this](const Entry& e) { return e.id == id_; });
}

// Answers 0 once the entry is gone, for example after reset.
int Registration::uses() const {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (const Entry& e : r.entries)
    if (e.id == id_) return e.uses;
  return 0;
}

// The handler is stored in a shared_ptr, so answer can copy it out under the lock and call it
// afterwards, even if the Registration is destroyed meanwhile.
Registration on(Match match, Handler handler, int times) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  int id = r.next_id++;
  r.entries.push_back(Entry{id, std::move(match), std::make_shared<Handler>(std::move(handler)), times});
  return Registration(id);
}

void set_fallback(Fallback f) {
  std::lock_guard lock(registry().mutex);
  registry().fallback = f;
}
Fallback fallback() {
  std::lock_guard lock(registry().mutex);
  return registry().fallback;
}

std::vector<Record> history() {
  std::lock_guard lock(registry().mutex);
  return registry().history;
}
void clear_history() {
  std::lock_guard lock(registry().mutex);
  registry().history.clear();
}
std::vector<UINT> beeps() {
  std::lock_guard lock(registry().mutex);
  return registry().beeps;
}
void clear_beeps() {
  std::lock_guard lock(registry().mutex);
  registry().beeps.clear();
}
void record_beep(UINT type) {
  std::lock_guard lock(registry().mutex);
  registry().beeps.push_back(type);
}

void reset() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.entries.clear();  // Registrations still held find nothing to remove
  r.history.clear();
  r.beeps.clear();
  r.fallback = Fallback::fail;
}

namespace hook {

Answer answer(const DialogInfo& info, bool headless, size_t& record) {
  Registry& r = registry();
  std::shared_ptr<Handler> handler;
  Fallback fb;
  {
    std::lock_guard lock(r.mutex);
    // Every dialog gets a history record, answered or not; its index is handed back so finish can
    // fill in the result later.
    record = r.history.size();
    r.history.push_back(Record{info, 0, false});
    // Walks newest first, so the latest matching registration wins. Exhausted entries stay in the
    // list but are skipped.
    for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it) {
      if ((it->times == 0 || it->uses < it->times) && matches(it->match, info)) {
        ++it->uses;
        handler = it->handler;
        break;
      }
    }
    fb = r.fallback;
  }
  Dialog d(info);
  if (handler) {
    // Cleared before and after the call so a flag from an earlier handler never leaks into this
    // answer.
    t_leave_open = false;
    (*handler)(d);
    bool leave = t_leave_open;
    t_leave_open = false;
    return leave ? Answer::leave_open : Answer::acted;
  }
  // Outside headless mode, or with the fail fallback, nothing acts and the modal loop is left to
  // handle the dialog itself.
  if (!headless || fb == Fallback::fail) return Answer::none;
  std::fprintf(stderr, "platform: %s answered by default (%s)\n", describe(info).c_str(),
               fb == Fallback::press_enter ? "Enter" : "Escape");
  if (fb == Fallback::press_enter) d.enter();
  else d.escape();
  return Answer::acted;
}

size_t note(const DialogInfo& info) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.history.push_back(Record{info, 0, false});
  return r.history.size() - 1;
}

// Indices made stale by clear_history or reset are ignored.
void finish(size_t index, int result, bool answered) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (index < r.history.size()) {
    r.history[index].result = result;
    r.history[index].answered = answered;
  }
}

std::string describe_dialog(const DialogInfo& info) { return describe(info); }

}  // namespace hook
namespace {

// The texts break lines and pad words with double blanks.
std::string OneLine(const std::string& text_1251) {
  // Converts to UTF-8, then turns each run of blanks into one space and drops leading and trailing
  // blanks; for example, "  File\r\n  missing " becomes "File missing".
  std::string line;
  for (char c : to_utf8(CodePage::Cp1251, text_1251)) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The texts a dialog shows (its visible static controls, in their order), 1251.
std::string DialogTexts(HWND dialog) {
  std::string texts;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM out) -> BOOL {
        // Only visible STATIC children count; each non-empty text is appended, separated by one
        // space.
        if (window_class_name(child) != "STATIC" || (GetWindowLong(child, GWL_STYLE) & WS_VISIBLE) == 0) return TRUE;
        std::string text(static_cast<size_t>(GetWindowTextLength(child)) + 1, '\0');
        text.resize(static_cast<size_t>(GetWindowText(child, text.data(), static_cast<int>(text.size()))));
        auto& all = *reinterpret_cast<std::string*>(out);
        if (!text.empty()) all += (all.empty() ? "" : " ") + text;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

}  // namespace

std::string dialog_line(const DialogInfo& info) {
  const std::string caption = OneLine(info.caption);
  const std::string text = OneLine(info.message_box ? info.text : DialogTexts(info.hwnd));
  // Joins the two as "caption: text" when both are present, otherwise uses whichever is non-empty.
  std::string line = caption.empty() ? text : text.empty() ? caption : caption + ": " + text;
  return line.empty() ? "(a message without text)" : line;
}

namespace {
std::vector<std::string>& Said() {
  static std::vector<std::string> said;
  return said;
}
}  // namespace

const std::vector<std::string>& dialog_lines_said() { return Said(); }

// The prefix and both registrations are statics, so only the first call's program and print choice
// take effect; later calls register nothing new.
void watch_dialogs(const char* program, bool print) {
  static const std::string prefix = program;
  static std::vector<std::string>& said = Said();
  // In print mode each distinct line is printed once and the dialog is answered with Enter.
  // Otherwise every line, repeats included, is recorded and the dialog is left open.
  const Handler handler = print ? Handler([](Dialog& dialog) {
    const std::string line = dialog_line(dialog.info());
    // A program may be told the same thing again (a retried start, every poll): once is enough.
    if (std::find(said.begin(), said.end(), line) == said.end()) {
      std::fprintf(stderr, "%s: %s\n", prefix.c_str(), line.c_str());
      said.push_back(line);
    }
    dialog.enter();
  })
                                : Handler([](Dialog& dialog) {
                                    said.push_back(dialog_line(dialog.info()));
                                    leave_open()(dialog);
                                  });
  // One registration uses Match{} and the other message_box(""), whose empty text matches any
  // message box text.
  static Registration dialogs = on(Match{}, handler);
  static Registration boxes = on(message_box(""), handler);
}

}  // namespace platform::automation
