// Text, caret and lines of edit controls; see edit_text.h. A CR LF pair counts as two
// characters, as on the platform, but the caret never stops between them.
#include "controls/edit_text.h"

#include <algorithm>

namespace platform::controls {

void EditText::set_text(std::string_view text) {
  text_.assign(text);
  // New text leaves an empty selection at the start; the limit is not checked here.
  anchor_ = caret_ = 0;
}

void EditText::set_selection(size_t anchor, size_t end) {
  anchor_ = clamp(anchor);
  caret_ = clamp(end);
}

void EditText::replace_selection(std::string_view text) {
  size_t start = sel_start();
  // Afterwards the caret sits just after the inserted text. "abcdef" with [2,4) replaced by "XYZ"
  // gives "abXYZef" with the caret at 5.
  text_.replace(start, sel_end() - start, text);
  anchor_ = caret_ = start + text.size();
}

bool EditText::type(std::string_view text, const FitTest& fits) {
  size_t start = sel_start(), selected = sel_end() - start;
  // Compares the length after the change with the limit. Ten characters, two selected, three typed
  // gives 11. The fit test runs on a copy, so a refusal leaves the text as it was.
  if (text_.size() - selected + text.size() > limit_) return false;
  if (fits) {
    std::string candidate = text_;
    candidate.replace(start, selected, text);
    if (!fits(candidate)) return false;
  }
  replace_selection(text);
  return true;
}

size_t EditText::step_back(size_t pos) const {
  if (pos == 0) return 0;
  // A CR LF pair before pos is stepped over as one.
  if (pos >= 2 && text_[pos - 1] == '\n' && text_[pos - 2] == '\r') return pos - 2;
  return pos - 1;
}

size_t EditText::step_forward(size_t pos) const {
  if (pos >= text_.size()) return text_.size();
  if (text_[pos] == '\r' && pos + 1 < text_.size() && text_[pos + 1] == '\n') return pos + 2;
  return pos + 1;
}

bool EditText::backspace() {
  if (sel_start() != sel_end()) {
    replace_selection({});
    return true;
  }
  if (caret_ == 0) return false;
  size_t from = step_back(caret_);
  text_.erase(from, caret_ - from);
  anchor_ = caret_ = from;
  return true;
}

bool EditText::delete_forward() {
  if (sel_start() != sel_end()) {
    replace_selection({});
    return true;
  }
  if (caret_ >= text_.size()) return false;
  // Deleting at a CR erases the whole CR LF pair.
  text_.erase(caret_, step_forward(caret_) - caret_);
  anchor_ = caret_;
  return true;
}

void EditText::move_to(size_t pos, bool extend) {
  caret_ = clamp(pos);
  if (!extend) anchor_ = caret_;
}

void EditText::move_left(bool extend) {
  // Without Shift, Left on a selection only collapses it to its start; Right collapses it to its
  // end.
  if (!extend && sel_start() != sel_end()) return move_to(sel_start(), false);
  move_to(step_back(caret_), extend);
}

void EditText::move_right(bool extend) {
  if (!extend && sel_start() != sel_end()) return move_to(sel_end(), false);
  move_to(step_forward(caret_), extend);
}

size_t EditText::line_start_of(size_t pos) const {
  if (!multiline_) return 0;
  if (pos < 2) return 0;
  // Looks for a CR LF that ends at or before pos. In "ab\r\ncd", pos 4 gives 4. Pos 3, between CR
  // and LF, gives 0.
  size_t crlf = text_.rfind("\r\n", pos - 2);
  return crlf == std::string::npos ? 0 : crlf + 2;
}

size_t EditText::line_end_of(size_t pos) const {
  if (!multiline_) return text_.size();
  size_t cr = text_.find("\r\n", pos);
  return cr == std::string::npos ? text_.size() : cr;
}

void EditText::move_home(bool extend) { move_to(line_start_of(caret_), extend); }
void EditText::move_end(bool extend) { move_to(line_end_of(caret_), extend); }

void EditText::move_up(bool extend) {
  size_t start = line_start_of(caret_);
  if (!multiline_ || start == 0) return move_to(start, extend);
  size_t column = caret_ - start;
  size_t prev_start = line_start_of(start - 1);
  size_t prev_end = line_end_of(prev_start);
  // The column is kept, cut to the previous line's length.
  move_to(std::min(prev_start + column, prev_end), extend);
}

void EditText::move_down(bool extend) {
  size_t end = line_end_of(caret_);
  if (!multiline_ || end >= text_.size()) return move_to(end, extend);
  size_t column = caret_ - line_start_of(caret_);
  // The next line starts just after the CR LF that ends this one.
  size_t next_start = end + 2;
  move_to(std::min(next_start + column, line_end_of(next_start)), extend);
}

int EditText::line_count() const {
  if (!multiline_) return 1;
  int n = 1;
  // One line more than the number of CR LF pairs.
  for (size_t p = text_.find("\r\n"); p != std::string::npos; p = text_.find("\r\n", p + 2)) ++n;
  return n;
}

int EditText::line_from_char(size_t pos) const {
  if (!multiline_) return 0;
  pos = clamp(pos);
  int n = 0;
  // Counts the pairs that start before pos.
  for (size_t p = text_.find("\r\n"); p != std::string::npos && p < pos; p = text_.find("\r\n", p + 2)) ++n;
  return n;
}

long EditText::line_index(int line) const {
  if (line < 0) return -1;
  if (!multiline_) return line == 0 ? 0 : -1;
  size_t start = 0;
  for (int i = 0; i < line; ++i) {
    size_t p = text_.find("\r\n", start);
    if (p == std::string::npos) return -1;
    start = p + 2;
  }
  return static_cast<long>(start);
}

size_t EditText::line_length_at(size_t pos) const {
  pos = clamp(pos);
  size_t start = line_start_of(pos);
  return line_end_of(start) - start;
}

std::string_view EditText::line(int line) const {
  long start = line_index(line);
  if (start < 0) return {};
  size_t s = static_cast<size_t>(start);
  return std::string_view(text_).substr(s, line_end_of(s) - s);
}

}  // namespace platform::controls
