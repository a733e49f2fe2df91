// Items of list boxes and combo lists; see list_items.h.
#include "controls/list_items.h"

#include <algorithm>

#include "platform/controls.h"

namespace platform::controls {

// Finds where add puts a new item in a sorted list, by binary search on compare_nocase_1251. It
// relies on the items already being in that order. Because upper_bound answers the first item
// strictly greater, equal items stay ahead: with "a", "B", "b", "c", a new "b" lands at index 3.
int ListItems::place_for(std::string_view text) const {
  // Binary search for the first item that sorts after the new one.
  auto it = std::upper_bound(items_.begin(), items_.end(), text, [](std::string_view t, const Item& item) {
    return compare_nocase_1251(t, item.text) < 0;
  });
  return static_cast<int>(it - items_.begin());
}

// Keeps the selection on the same item after an insert. With the selection at 2, an insert at 2
// moves it to 3. A selection of -1 is never touched, because index is never negative here.
void ListItems::shift_after_insert(int index) {
  if (selection_ >= index) ++selection_;
}

int ListItems::add(std::string_view text, intptr_t data) {
  return insert(sorted_ ? place_for(text) : -1, text, data);
}

int ListItems::insert(int index, std::string_view text, intptr_t data) {
  // count() itself is a valid index, meaning append; the LB_MAXITEMS check comes first, so a full
  // list refuses even a valid position.
  if (index < -1 || index > count()) return kErr;
  if (count() >= LB_MAXITEMS) return kErrSpace;
  if (index == -1) index = count();
  items_.insert(items_.begin() + index, Item{std::string(text), data});
  shift_after_insert(index);
  return index;
}

int ListItems::remove(int index) {
  if (!valid(index)) return kErr;
  items_.erase(items_.begin() + index);
  // Removing the selected item leaves no selection; removing an item above the selection shifts it
  // up so it stays on the same item.
  if (selection_ == index) selection_ = -1;
  else if (selection_ > index) --selection_;
  // The top index is pulled back onto the last item, or to 0 when the list became empty.
  if (top_ >= count()) top_ = count() > 0 ? count() - 1 : 0;
  return count();
}

void ListItems::clear() {
  items_.clear();
  selection_ = -1;
  top_ = 0;
}

int ListItems::find(int after, std::string_view text, bool exact) const {
  const int n = count();
  if (n == 0) return kErr;
  // Searching starts one past `after` and wraps, so every item is tried once and `after` itself
  // comes last. With n = 5 and after = 3, the order is 4, 0, 1, 2, 3.
  int start = (after < 0 || after >= n) ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const std::string& t = items_[static_cast<size_t>(i)].text;
    if (exact ? compare_nocase_1251(t, text) == 0 : starts_with_nocase_1251(t, text)) return i;
  }
  return kErr;
}

int ListItems::select(int index) {
  if (index == -1) {
    selection_ = -1;
    return kErr;  // the platform answers LB_ERR when the selection is removed
  }
  if (!valid(index)) {
    selection_ = -1;
    return kErr;
  }
  selection_ = index;
  return index;
}

int ListItems::set_top(int index) {
  if (!valid(index)) return kErr;
  top_ = index;
  return 0;
}

}  // namespace platform::controls
