// A module the test program links: registered before main(), started at once.
#include "linked_probe.h"

#include "platform/module.h"
#include "probe_events.h"

namespace {

// Set only by LinkedEntry, so it stays 0 if the entry procedure never ran.
platform::HINSTANCE entry_instance = 0;

platform::BOOL LinkedEntry(platform::HINSTANCE instance, platform::LPCSTR) {
  entry_instance = instance;
  return 1;
}

intptr_t Twice() { return 2; }

// Twice is exported under ordinal 5, which the test calls after the module's usage count has
// dropped to zero.
const platform::ModuleExport kExports[] = {{"Twice", 5, platform::export_address(Twice)}};
// The export array doubles as the resource table pointer, so the test can compare
// GetModuleResources against it.
const platform::ModuleDefinition kLinked = {"LINKPROBE", kExports, 1,
                                            reinterpret_cast<const platform::ResourceTable*>(&kExports),
                                            LinkedEntry, nullptr};

}  // namespace

PLATFORM_MODULE(kLinked)

platform::HINSTANCE linked_probe_entry_instance() { return entry_instance; }
const platform::ModuleDefinition* linked_probe_definition() { return &kLinked; }
