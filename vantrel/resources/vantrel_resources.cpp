/*
 * Gathers every part's dialogs, accelerators, icons, bitmaps and strings into one resource table,
 * built on first use and kept for the program's life. LoadText reads a text back through the
 * platform by its number.
 */
#include "vantrel/resources/vantrel_resources.h"

#include <iterator>

#include "vantrel/notifier_state.h"

namespace vantrel {
namespace {

template <typename T>
void Append(std::vector<T>& to, std::vector<T> part) {
  // Moves the part's elements onto the end of the table's list.
  to.insert(to.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
}

platform::ResourceTable BuildTable() {
  platform::ResourceTable table;
  Append(table.dialogs, PanelDialogTemplates());
  Append(table.dialogs, OptionsDialogTemplates());
  Append(table.dialogs, SendLetterDialogTemplates());
  Append(table.accelerators, PanelAccelerators());
  Append(table.icons, NotifierIcons());
  Append(table.bitmaps, BannerBitmaps());
  Append(table.strings, NotifierStrings());
  Append(table.strings, SendLetterStrings());
  return table;
}

}  // namespace

const platform::ResourceTable& NotifierResources() {
  // A function-local static, so the table is built once, on the first call.
  static const platform::ResourceTable table = BuildTable();
  return table;
}

std::string LoadText(unsigned id) { return platform::load_string(Notifier().instance, id); }

}  // namespace vantrel
