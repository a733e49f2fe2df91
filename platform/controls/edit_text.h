// The text of an edit control with its caret and selection, the user's typing limit and the
// line structure of multi-line edits (lines end in CR LF). Pure state: the window
// procedure turns messages and keys into these calls and sends the notifications.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform::controls {

class EditText {
 public:
  // Default typing limit of the platform's edit controls.
  static constexpr size_t kDefaultLimit = 30000;
  static constexpr size_t kLargestLimit = 0x7FFFFFFE;

  explicit EditText(bool multiline = false) : multiline_(multiline) {}

  const std::string& text() const { return text_; }
  bool multiline() const { return multiline_; }

  // Replaces the whole text (not bound by the typing limit); caret to the start.
  void set_text(std::string_view text);

  size_t sel_start() const { return anchor_ < caret_ ? anchor_ : caret_; }
  size_t sel_end() const { return anchor_ < caret_ ? caret_ : anchor_; }
  size_t caret() const { return caret_; }
  // Positions beyond the text are clamped; the caret goes to `end`.
  void set_selection(size_t anchor, size_t end);

  size_t limit() const { return limit_; }
  void set_limit(size_t chars) { limit_ = chars == 0 ? kLargestLimit : chars; }

  // Text the program puts in place of the selection (EM_REPLACESEL): not bound by the limit.
  void replace_selection(std::string_view text);

  // What the user types in place of the selection. Answers false, changing nothing, when
  // the typing limit or `fits` (the room of a control without horizontal scrolling)
  // refuses the result.
  using FitTest = std::function<bool(std::string_view candidate)>;
  bool type(std::string_view text, const FitTest& fits = {});

  // Editing keys; each answers true when the text changed.
  bool backspace();
  bool delete_forward();
  // Caret movement; `extend` keeps the anchor (Shift held).
  void move_left(bool extend);
  void move_right(bool extend);
  void move_home(bool extend);
  void move_end(bool extend);
  void move_up(bool extend);
  void move_down(bool extend);

  // Lines of a multi-line edit (a single-line edit has one).
  int line_count() const;
  int line_from_char(size_t pos) const;
  // Offset of the first character of the line, or -1 when there is no such line.
  long line_index(int line) const;
  size_t line_length_at(size_t pos) const;
  std::string_view line(int line) const;

 private:
  size_t clamp(size_t pos) const { return pos > text_.size() ? text_.size() : pos; }
  size_t step_back(size_t pos) const;
  size_t step_forward(size_t pos) const;
  void move_to(size_t pos, bool extend);
  size_t line_start_of(size_t pos) const;
  size_t line_end_of(size_t pos) const;

  bool multiline_;
  std::string text_;
  size_t anchor_ = 0;
  size_t caret_ = 0;
  size_t limit_ = kDefaultLimit;
};

}  // namespace platform::controls
