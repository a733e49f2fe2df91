// Choice of the window backend, once per process.
//
// ULMEX_UI=headless forces the headless backend. ULMEX_UI=qt, or no ULMEX_UI with a display
// reachable (DISPLAY or WAYLAND_DISPLAY set), loads the Qt backend object "libplatform_qt.so"
// from the directory of this shared object and takes its factory; when the object or its
// factory is missing the process runs headless. The object is loaded by its fixed name from
// our own directory only, never from a path taken from the environment.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "window/backend.h"
#include "window/headless_backend.h"

namespace platform::win {
namespace {

std::string own_directory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&make_headless_backend), &info) == 0 || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

Backend* load_qt_backend() {
  std::string dir = own_directory();
  if (dir.empty()) return nullptr;
  void* handle = dlopen((dir + "/libplatform_qt.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  auto factory = reinterpret_cast<BackendFactory>(dlsym(handle, kBackendFactorySymbol));
  if (!factory) {
    dlclose(handle);
    return nullptr;
  }
  return factory();  // the object stays loaded for the life of the process
}

Backend* choose() {
  const char* ui = std::getenv("ULMEX_UI");
  bool want_qt;
  if (ui && std::strcmp(ui, "headless") == 0) {
    want_qt = false;
  } else if (ui && std::strcmp(ui, "qt") == 0) {
    want_qt = true;
  } else {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    want_qt = (x && *x) || (w && *w);
  }
  if (want_qt) {
    if (Backend* qt = load_qt_backend()) return qt;
  }
  return make_headless_backend();
}

}  // namespace

Backend& backend() {
  static Backend* chosen = choose();
  return *chosen;
}

}  // namespace platform::win

namespace platform {
const char* window_backend_name() { return win::backend().name(); }
}  // namespace platform
