// A module loaded with LoadLibrary: exports by name and ordinal, an entry procedure that
// refuses to start when MODULE_PROBE_REFUSE is set, WEP found through the export table, and
// static data that shows whether a load started afresh.
#include <cstdint>
#include <string>

#include "platform/module.h"
#include "probe_events.h"

namespace {

using platform::HINSTANCE;
using platform::LPCSTR;

std::string greeting = "fresh";  // dynamically initialised: gone when the object is unmapped
int calls = 0;

platform::BOOL ProbeEntry(HINSTANCE instance, LPCSTR command_line) {
  probe_event("probe", "entry", static_cast<long>(instance));
  if (command_line && *command_line) probe_event("probe", "command-line-not-empty", 0);
  return std::getenv("MODULE_PROBE_REFUSE") ? 0 : 1;
}

int ProbeExit(int exit_type) {
  probe_event("probe", "wep", exit_type);
  return 1;
}

intptr_t CountCalls() { return ++calls; }
intptr_t GreetingIsFresh() { return greeting == "fresh" ? 1 : 0; }
intptr_t ByOrdinalOnly() { return 7; }
intptr_t SpoilGreeting() {
  greeting = "used";
  return 0;
}

const platform::ModuleExport kExports[] = {
    {"WEP", 1, platform::export_address(ProbeExit)},
    {"COUNTCALLS", 2, platform::export_address(CountCalls)},
    {"GREETINGISFRESH", 3, platform::export_address(GreetingIsFresh)},
    {"SPOILGREETING", 4, platform::export_address(SpoilGreeting)},
    {nullptr, 9, platform::export_address(ByOrdinalOnly)},
};
const platform::ModuleDefinition kProbe = {"MODPROBE", kExports, 5, nullptr, ProbeEntry, nullptr};

}  // namespace

PLATFORM_MODULE(kProbe)
