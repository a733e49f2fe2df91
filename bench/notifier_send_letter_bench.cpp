// What one letter from the notifier costs: SendLetter end to end (the text written to its own
// directory, the library loaded and bound, log-on, EMLSendEnvelope packing and delivering to
// PETROV's box, log-off, the library dropped again, the directory removed), for a short text
// and for a text of 64 KiB.
#include <benchmark/benchmark.h>
#include <string>

#include "fixtures/post_office.h"
#include "platform/windows.h"
#include "running_notifier.h"
#include "vantrel/notifier_state.h"
#include "vantrel/send_letter.h"

namespace {

using namespace platform;

// IVANOV's workstation; PETROV, the addressee, has a box too.
fixtures::WorkstationSpec IvanovsWorkstation() {
  fixtures::WorkstationSpec spec;
  spec.post_office.users = {{.name = "IVANOV", .password = "SECRET"}, {.name = "PETROV", .password = "PW"}};
  spec.post_office.boxes = {"IVANOV", "PETROV"};
  spec.name = "IVANOV";
  spec.password = "SECRET";
  return spec;
}

void BM_SendLetter(benchmark::State& state) {
  RunningNotifier notifier(IvanovsWorkstation(), "notifier_send_letter_bench");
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
