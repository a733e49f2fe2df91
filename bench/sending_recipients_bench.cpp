// Cost of EMLSendEnvelope for 1, 10 and 100 recipients on this node, one 2 KB file each.
// The waits the post office prescribes (200 ms after each new stored file, 55 ms after
// naming) run on a fake clock, so the time measured is the work beyond them; the counter
// mandated_wait_ms shows what they would add per send on a real clock.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "common/envelope_records.h"
#include "fixtures/dos_test_dirs.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "ulmex/core/library_state.h"
#include "ulmex/core/mail_config.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/session_table.h"
#include "ulmex/ulmex.h"

namespace {

using envelope_tests::DosTestDirs;
namespace fs = std::filesystem;

platform::LRESULT Client(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wp, platform::LPARAM lp) {
  return msg == EMLM_SENT ? 0 : platform::DefWindowProc(hwnd, msg, wp, lp);
}

void BM_SendToLocalRecipients(benchmark::State& state) {
  const int recipients = static_cast<int>(state.range(0));
  platform::FakeClock clock;
  platform::ScopedClock guard(clock);
  DosTestDirs dirs;
  const fs::path post = dirs.MailDir("post");
  const fs::path local = dirs.MailDir("local");
  ulmex::MailSettings& settings = ulmex::MutableMailSettings();
  settings.post_office_dir = DosTestDirs::Dos(post);
  settings.local_mail_dir = DosTestDirs::Dos(local);
  settings.local_file_dir = DosTestDirs::Dos(local / "MAILFIL");
  settings.user_name = "SENDER";
  settings.host = "AAA";
  std::ofstream(dirs.root() / "is99.cnf") << "IDMAIL=AAA\r\nMAILDIR=" << DosTestDirs::Dos(post) << "\r\n";
  ulmex::MailConfig config(DosTestDirs::Dos(dirs.root() / "is99.cnf").c_str());
  std::ofstream(post / "MAIL.BOX");
  for (int i = 0; i < recipients; ++i) std::ofstream(post / ("U" + std::to_string(i) + ".BOX"));
  std::ofstream(dirs.root() / "file.txt") << std::string(2048, 'x');

  platform::WNDCLASS wc{};
  wc.lpfnWndProc = Client;
  wc.lpszClassName = "SendingBenchClient";
  platform::RegisterClass(&wc);
  const platform::HWND window = platform::CreateWindow("SendingBenchClient", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
  const uint16_t session = TakeSessionSlot(window, 1, nullptr);
  SetPostOfficeConnectionFlag(1);

  EMENVELOPE* letter = envelope_records::NewEnvelope();
  letter->status = EML_STATUS_NEW;
  letter->subject = envelope_records::CopyText("Bench");
  for (int i = 0; i < recipients; ++i) {
    EMADDRESSITEM* item = envelope_records::NewAddressItem();
    item->address = envelope_records::CopyText(("U" + std::to_string(i) + ".AAA").c_str());
    envelope_records::AppendAddressItem(letter->recipients, item);
  }
  EMFILEITEM* file = envelope_records::NewFileItem();
  file->name = envelope_records::CopyText(DosTestDirs::Dos(dirs.root() / "file.txt").c_str());
  envelope_records::AppendFileItem(letter->files, file);

  const uint64_t slept_before = clock.slept_ms();
  for (auto _ : state) {
    if (EMLSendEnvelope(session, letter) != 0) state.SkipWithError("send failed");
  }
  state.counters["mandated_wait_ms"] =
      benchmark::Counter(static_cast<double>(clock.slept_ms() - slept_before), benchmark::Counter::kAvgIterations);

  envelope_records::FreeEnvelope(letter);
  SetPostOfficeConnectionFlag(0);
  platform::DestroyWindow(window);
  ulmex::ResetMailSettings();
  ulmex::ResetMailConfig();
}
BENCHMARK(BM_SendToLocalRecipients)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
