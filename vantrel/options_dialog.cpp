#include "vantrel/options_dialog.h"

namespace vantrel {

int RunOptionsDialog(platform::HWND) { return 0; }
platform::BOOL OPTIONSDLGPROC(platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM) { return 0; }
int PickProgramFile(platform::HWND) { return 0; }

}  // namespace vantrel
