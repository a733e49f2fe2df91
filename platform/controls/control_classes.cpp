// Registration of the standard control classes with the window layer, once per process,
// under instance 0 so that every module finds them.
#include <mutex>

#include "controls/button_control.h"
#include "controls/combobox_control.h"
#include "controls/control_common.h"
#include "controls/edit_control.h"
#include "controls/listbox_control.h"
#include "controls/static_control.h"

namespace platform {

namespace controls {
void register_layer_class(const char* name, WNDPROC proc, UINT style, HBRUSH background) {
  WNDCLASS wc{};
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = kExtraBytes;
  wc.hInstance = 0;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClass(&wc);
}
}  // namespace controls

void register_control_classes() {
  static std::once_flag once;
  std::call_once(once, [] {
    controls::register_button_class();
    controls::register_static_class();
    controls::register_edit_class();
    controls::register_listbox_class();
    controls::register_combobox_class();
  });
}

namespace {
// The classes exist before any program code runs, as the platform's own classes do.
[[maybe_unused]] const bool registered_at_load = (register_control_classes(), true);
}  // namespace

}  // namespace platform
