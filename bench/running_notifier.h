// The notifier started on a fresh workstation for a benchmark, as the program starts it, with
// a window registry of its own (the registry of a machine's running programs would otherwise
// be shared with everything else on it) that is taken away at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "fixtures/post_office.h"
#include "platform/windows.h"
#include "vantrel/main_window.h"
#include "vantrel/resources/vantrel_resources.h"

class RunningNotifier {
 public:
  // `prepare` fills the workstation (its boxes, say) before the notifier's first poll.
  // `program` names the benchmark program; a process starts the notifier's module once.
  RunningNotifier(const fixtures::WorkstationSpec& spec, const char* program,
                  const std::function<void(fixtures::Workstation&)>& prepare = {}) {
    char registry[] = "/tmp/vantrel-bench-registry.XXXXXX";
    if (mkdtemp(registry)) {
      registry_ = registry;
      setenv("XDG_RUNTIME_DIR", registry, 1);
    }
    setenv("ULMEX_UI", "headless", 1);
    workstation_ = std::make_unique<fixtures::Workstation>(spec);
    if (prepare) prepare(*workstation_);
    static const platform::ModuleDefinition definition = {"VANTREL", nullptr, 0, &vantrel::NotifierResources(),
                                                          nullptr, nullptr};
    static std::string name = program;
    static char* argv[] = {name.data(), nullptr};
    static const platform::HINSTANCE instance = platform::StartProgram(1, argv, &definition);
    platform::automation::set_fallback(platform::automation::Fallback::press_enter);
    vantrel::StartNotifier(instance, "C:\\VANTREL\\VANTREL.EXE", 1);
    platform::pump_pending_messages();  // the first poll
  }
  ~RunningNotifier() {
    vantrel::ShutDownNotifier();
    std::error_code ignored;
    if (!registry_.empty()) std::filesystem::remove_all(registry_, ignored);
  }
  RunningNotifier(const RunningNotifier&) = delete;
  RunningNotifier& operator=(const RunningNotifier&) = delete;

 private:
  std::string registry_;
  std::unique_ptr<fixtures::Workstation> workstation_;
};
