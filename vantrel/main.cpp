// The notifier program: answers --help and --version, registers itself with the platform
// (name, exported window procedures, resources), starts, and runs its message loop.
#include <cstdio>
#include <cstring>

#include "platform/automation.h"
#include "platform/dos_paths.h"
#include "platform/module.h"
#include "platform/window.h"
#include "ulmex_version.h"
#include "vantrel/main_window.h"
#include "vantrel/resources/vantrel_resources.h"
#include "vantrel/terminal_messages.h"

namespace {

// Names and ordinals under which the two window procedures are exported; the definition below
// passes this table with a count of 2, so the two must change together.
const platform::ModuleExport kExports[] = {
    {"MAINWNDPROC", 1, platform::export_address(vantrel::MAINWNDPROC)},
    {"SOUNDERWNDPROC", 2, platform::export_address(vantrel::SOUNDERWNDPROC)},
};

// Printed to standard output for --help and -h, and to standard error after "unexpected
// arguments".
constexpr const char* kUsage =
    "usage: vantrel [PROGRAM_PATH]\n"
    "Watches the mailbox of this workstation's user (the machine root named by ULMEX_ROOT)\n"
    "and tells when new envelopes arrive. PROGRAM_PATH is a DOS path whose directory becomes\n"
    "the directory of the mail sessions, e.g. 'C:\\VANTREL\\VANTREL.EXE'.\n"
    "\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "Environment: ULMEX_ROOT (the workstation), ULMEX_UI=qt|headless, VANTREL_REPORT=1 (headless:\n"
    "each poll's list on standard output), ULMEX_SHOW_COMMAND=6 (start minimised).\n"
    "Exit status: 0 closed; 1 a notifier of this workstation already runs; 2 a wrong command\n"
    "line; 5 the workstation is not set up for mail (ulmex-po workstation sets it up).\n"
    "See vantrel(1).\n";

bool IsHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

}  // namespace

int main(int argc, char** argv) {
  // The comma operator prints first and then returns kExitDone, so --help wins over any further
  // arguments.
  if (argc >= 2 && IsHelp(argv[1])) return std::fputs(kUsage, stdout), vantrel::kExitDone;
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0)
    return std::printf("vantrel %s\n", ULMEX_VERSION), vantrel::kExitDone;
  // A single argument not starting with "--" is kept as the program path, so a lone "-x" also
  // passes here; more than one argument, or an unknown "--" option, is a usage error.
  if (argc > 2 || (argc == 2 && argv[1][0] == '-' && argv[1][1] == '-')) {
    std::fprintf(stderr, "vantrel: unexpected arguments\n%s", kUsage);
    return vantrel::kExitUsage;
  }
  // The export count 2 matches kExports; the resources come from the notifier's table, and the
  // last two fields are null.
  const platform::ModuleDefinition definition = {"VANTREL", kExports, 2, &vantrel::NotifierResources(), nullptr,
                                                 nullptr};
  const platform::HINSTANCE instance = platform::StartProgram(argc, argv, &definition);
  // Headless nobody can answer a message box: it is printed (UTF-8) and confirmed.
  vantrel::WatchMessages(std::strcmp(platform::window_backend_name(), "headless") == 0);
  // The command line and show command are read back from the platform after StartProgram, not from
  // argv; false means an existing "Vantrel" window was found and restored.
  if (!vantrel::StartNotifier(instance, platform::ProgramCommandLine(), platform::ProgramShowCommand())) {
    std::fprintf(stderr, "vantrel: a notifier of this workstation (%s) already runs: it was brought forward\n",
                 platform::machine_root().c_str());
    return vantrel::kExitAlreadyRunning;
  }
  // The exit status is the quit message's wParam, which RunMessageLoop also uses to decide whether
  // the settings are saved.
  return vantrel::RunMessageLoop();
}
