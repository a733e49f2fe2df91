// What a poll of the notifier costs: one with an unchanged MAIL.BOX (a stat of the file and
// two small profile reads; the library is not loaded), and one that loads the library and
// lists 1,000 envelopes into the list box. Memory: the peak resident size after the listings
// and the heap still in use after them (what a poll leaves behind).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <string>

#include "fixtures/ivanov_workstation.h"
#include "fixtures/mailbox_writer.h"
#include "fixtures/post_office.h"
#include "platform/codepage.h"
#include "platform/windows.h"
#include "running_notifier.h"
#include "vantrel/mail_polling.h"
#include "vantrel/notifier_state.h"
#include "vantrel/settings.h"

namespace {

using namespace platform;

// A workstation of IVANOV, who has a box.
fixtures::WorkstationSpec IvanovsWorkstation() {
  fixtures::WorkstationSpec spec = fixtures::IvanovOnlyUser();
  spec.post_office.boxes = {"IVANOV"};
  return spec;
}

// IVANOV's workstation with `envelopes` letters in his box and the notifier started on it.
class NotifierOnWorkstation {
 public:
  explicit NotifierOnWorkstation(int envelopes)
      : notifier_(IvanovsWorkstation(), "notifier_poll_bench",
                  [envelopes](fixtures::Workstation& workstation) { FillBox(workstation, envelopes); }) {}

 private:
  static void FillBox(fixtures::Workstation& workstation, int envelopes) {
    const std::string mail_box = (workstation.post_office().mail_dir_host() / "MAIL.BOX").string();
    const std::string box = (workstation.post_office().mail_dir_host() / "IVANOV.BOX").string();
    for (int i = 0; i < envelopes; ++i) {
      fixtures::RecordSpec record;
      record.stamp = {1, 2, 126, static_cast<uint8_t>(i / 3600), static_cast<uint8_t>(i / 60 % 60), static_cast<uint8_t>(i % 60)};
      record.sender_name = "S" + std::to_string(i % 97);
      record.sender_host = "AAA";
      record.subject = cp866("Письмо номер " + std::to_string(i));
      record.recipients = {{"IVANOV", "AAA", {}, 2}};
      const int32_t position = fixtures::AppendCentralRecord(mail_box, record);
      fixtures::AppendBoxEntry(box, {6, 6, record.stamp, position, 2});
    }
  }

  RunningNotifier notifier_;
};

void BM_PollWithUnchangedMailBox(benchmark::State& state) {
  NotifierOnWorkstation notifier(3);
  for (auto _ : state) {
    vantrel::PollNow();
  }
  // The library was never loaded by these polls.
  state.counters["library_loaded"] = GetModuleHandle("ulmex.dll") != 0 ? 1 : 0;
  state.counters["listed"] = vantrel::ThePoll().listed;
}
BENCHMARK(BM_PollWithUnchangedMailBox);

void BM_PollListing1000Envelopes(benchmark::State& state) {
  NotifierOnWorkstation notifier(1000);
  vantrel::PollNow();
  const size_t heap_before = mallinfo2().uordblks;
  for (auto _ : state) {
    vantrel::ForgetMailBox();
    vantrel::PollNow();
  }
  const size_t heap_after = mallinfo2().uordblks;
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["listed"] = vantrel::ThePoll().listed;
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["heap_growth_KiB"] = (static_cast<double>(heap_after) - static_cast<double>(heap_before)) / 1024.0;
}
BENCHMARK(BM_PollListing1000Envelopes)->Unit(benchmark::kMillisecond);

}  // namespace
