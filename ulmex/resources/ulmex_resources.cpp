/*
 * Builds the library's single resource table once, at static initialization, by moving each part's
 * resources onto the end of its list; the diagnostic dialogs come before the address dialogs.
 */
#include "ulmex/resources/ulmex_resources.h"

namespace {

template <typename T>
void Append(std::vector<T>& to, std::vector<T> part) {
  to.insert(to.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
}

platform::ResourceTable BuildTable() {
  platform::ResourceTable table;
  Append(table.dialogs, DiagDialogTemplates());
  Append(table.dialogs, AddressDialogTemplates());
  Append(table.menus, LibraryMenus());
  Append(table.strings, LibraryStrings());
  Append(table.icons, LibraryIcons());
  return table;
}

}  // namespace

const platform::ResourceTable kUlmexResources = BuildTable();
