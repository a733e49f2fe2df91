// The notifier program: registers itself with the platform (name, exported window procedures,
// resources), starts, and runs its message loop.
#include "platform/module.h"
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
  if (!vantrel::StartNotifier(instance, platform::ProgramCommandLine(), platform::ProgramShowCommand())) return 1;
  return vantrel::RunMessageLoop();
}
