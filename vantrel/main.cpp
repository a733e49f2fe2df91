// The notifier program: registers itself with the platform (name, exported window procedures,
// resources), starts, and runs its message loop.
#include <cstring>

#include "platform/automation.h"
#include "platform/module.h"
#include "platform/window.h"
#include "vantrel/main_window.h"
#include "vantrel/resources/vantrel_resources.h"

namespace {

const platform::ModuleExport kExports[] = {
    {"MAINWNDPROC", 1, platform::export_address(vantrel::MAINWNDPROC)},
    {"SOUNDERWNDPROC", 2, platform::export_address(vantrel::SOUNDERWNDPROC)},
};

}  // namespace

int main(int argc, char** argv) {
  const platform::ModuleDefinition definition = {"VANTREL", kExports, 2, &vantrel::NotifierResources(), nullptr,
                                                 nullptr};
  const platform::HINSTANCE instance = platform::StartProgram(argc, argv, &definition);
  // A headless run has nobody to answer message boxes: they are printed and confirmed.
  if (std::strcmp(platform::window_backend_name(), "headless") == 0)
    platform::automation::set_fallback(platform::automation::Fallback::press_enter);
  if (!vantrel::StartNotifier(instance, platform::ProgramCommandLine(), platform::ProgramShowCommand())) return 1;
  return vantrel::RunMessageLoop();
}
