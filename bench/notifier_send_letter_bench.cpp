// What one letter from the notifier costs: SendLetter end to end (the text written to its own
// directory, the library loaded and bound, log-on, EMLSendEnvelope packing and delivering to
// PETROV's box, log-off, the library dropped again, the directory removed), for a short text
// and for a text of 64 KiB.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/post_office.h"
#include "platform/windows.h"
#include "vantrel/main_window.h"
#include "vantrel/notifier_state.h"
#include "vantrel/resources/vantrel_resources.h"
#include "vantrel/send_letter.h"

namespace {

using namespace platform;

class NotifierOnWorkstation {
 public:
  NotifierOnWorkstation() {
    char registry[] = "/tmp/vantrel-bench-registry.XXXXXX";
    if (mkdtemp(registry)) {
      registry_ = registry;
      setenv("XDG_RUNTIME_DIR", registry, 1);
    }
    setenv("ULMEX_UI", "headless", 1);
    fixtures::WorkstationSpec spec;
    spec.post_office.users = {{.name = "IVANOV", .password = "SECRET"}, {.name = "PETROV", .password = "PW"}};
    spec.post_office.boxes = {"IVANOV", "PETROV"};
    spec.name = "IVANOV";
    spec.password = "SECRET";
    workstation_ = std::make_unique<fixtures::Workstation>(spec);
    static const ModuleDefinition definition = {"VANTREL", nullptr, 0, &vantrel::NotifierResources(), nullptr, nullptr};
    static char name[] = "notifier_send_letter_bench";
    static char* argv[] = {name, nullptr};
    static const HINSTANCE instance = StartProgram(1, argv, &definition);
    automation::set_fallback(automation::Fallback::press_enter);
    vantrel::StartNotifier(instance, "C:\\VANTREL\\VANTREL.EXE", 1);
    pump_pending_messages();  // the first poll
  }
  ~NotifierOnWorkstation() {
    vantrel::ShutDownNotifier();
    std::error_code ignored;
    if (!registry_.empty()) std::filesystem::remove_all(registry_, ignored);
  }

 private:
  std::string registry_;
  std::unique_ptr<fixtures::Workstation> workstation_;
};

void BM_SendLetter(benchmark::State& state) {
  NotifierOnWorkstation notifier;
  std::string text;
  while (text.size() < static_cast<size_t>(state.range(0))) text += "The quarterly report is ready.\r\n";
  for (auto _ : state) {
    if (vantrel::SendLetter(vantrel::Notifier().main_window, "PETROV.AAA", "Report", text) !=
        vantrel::LetterOutcome::kSent)
      state.SkipWithError("the letter was not sent");
  }
}
BENCHMARK(BM_SendLetter)->Arg(32)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace
