// The items of a list box (and of a combo box's list): texts, item data, the current
// selection and the top index, with the platform's results (LB_ERR for a bad index,
// LB_ERRSPACE when the list is full). Pure state; the window procedure turns messages into
// these calls and sends the notifications.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::controls {

class ListItems {
 public:
  static constexpr int kErr = -1;
  static constexpr int kErrSpace = -2;

  explicit ListItems(bool sorted = false) : sorted_(sorted) {}

  int count() const { return static_cast<int>(items_.size()); }
  bool valid(int index) const { return index >= 0 && index < count(); }

  // Sorted lists put a new item after every item that compares equal to it.
  int add(std::string_view text, intptr_t data = 0);
  // index -1 appends; an index beyond the end is LB_ERR.
  int insert(int index, std::string_view text, intptr_t data = 0);
  // Answers the count left, or LB_ERR.
  int remove(int index);
  void clear();

  const std::string& text(int index) const { return items_[static_cast<size_t>(index)].text; }
  intptr_t data(int index) const { return items_[static_cast<size_t>(index)].data; }
  void set_data(int index, intptr_t data) { items_[static_cast<size_t>(index)].data = data; }

  // Prefix search (exact = false) or whole-text search, without regard to case, starting
  // after `after` (-1: from the top) and wrapping once round the list.
  int find(int after, std::string_view text, bool exact) const;

  int selection() const { return selection_; }
  // -1 clears; an index out of range clears too and answers LB_ERR.
  int select(int index);

  int top() const { return top_; }
  int set_top(int index);

 private:
  struct Item {
    std::string text;
    intptr_t data;
  };
  int place_for(std::string_view text) const;
  void shift_after_insert(int index);

  bool sorted_;
  std::vector<Item> items_;
  int selection_ = -1;
  int top_ = 0;
};

}  // namespace platform::controls
