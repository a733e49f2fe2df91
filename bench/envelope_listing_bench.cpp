// Listing 10,000 entries of a user box against a MAIL.BOX of 100,000 central records, with
// the files held open (reopen 0) and reopened around every message (reopen 1, as the
// notifier lists). For comparison, reading both files whole through the platform's streams,
// as `cat` would. ENVELOPE_TEST_KEEP=1 leaves the files (path printed) for timing `cat`.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "fixtures/dos_test_dirs.h"
#include "fixtures/mailbox_writer.h"
#include "platform/dos_files.h"
#include "platform/window.h"
#include "ulmex/core/library_state.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/session_table.h"
#include "ulmex/ulmex.h"

namespace fs = std::filesystem;
using envelope_tests::DosTestDirs;

namespace {

constexpr int kRecords = 100000;
constexpr int kEntries = 10000;

long g_listed = 0;

platform::LRESULT CountingClient(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wp, platform::LPARAM lp) {
  if (msg != EMLM_ENVELOPE) return platform::DefWindowProc(hwnd, msg, wp, lp);
  if (lp != 0) {
    ++g_listed;
    EMLFREEENVELOPE(reinterpret_cast<EMENVELOPE*>(lp));
  }
  return 1;
}

struct PostOfficeOnDisk {
  PostOfficeOnDisk() {
    mail = dirs.MailDir("post");
    fixtures::RecordSpec record;
    record.stamp = {5, 3, 126, 10, 0, 0};
    record.sender_name = "PETROV";
    record.sender_host = "AAA";
    record.subject = "Quarterly report and the figures behind it";
    record.reference = "      ABCDEF";
    record.files = {{"QZMAIL", "TXT", "000017", 1, 0, 'S'}, {"REPORT", "DOC", "000018", 0, 1, 'S'}};
    record.recipients = {{"IVANOV", "AAA", {}, 2}, {"SIDOROV", "AAA", {}, 2}};
    std::vector<uint8_t> records, entries;
    for (int i = 0; i < kRecords; ++i) {
      const auto position = static_cast<int32_t>(records.size());
      const std::vector<uint8_t> bytes = fixtures::CentralRecordBytes(record, position);
      records.insert(records.end(), bytes.begin(), bytes.end());
      if (i % (kRecords / kEntries) == 0) {
        const std::vector<uint8_t> entry = fixtures::BoxEntryBytes({6, 6, record.stamp, position, 2});
        entries.insert(entries.end(), entry.begin(), entry.end());
      }
    }
    fixtures::CreateEmptyFile(mail / "MAIL.BOX");
    fixtures::CreateEmptyFile(mail / "IVANOV.BOX");
    fixtures::AppendBytes(mail / "MAIL.BOX", records);
    fixtures::AppendBytes(mail / "IVANOV.BOX", entries);
    if (std::getenv("ENVELOPE_TEST_KEEP") != nullptr) std::printf("files in %s\n", mail.c_str());

    ulmex::MailSettings& settings = ulmex::MutableMailSettings();
    settings.post_office_dir = DosTestDirs::Dos(mail);
    settings.user_name = "IVANOV";
    platform::WNDCLASS wc{};
    wc.lpfnWndProc = CountingClient;
    wc.lpszClassName = "ListingBenchClient";
    platform::RegisterClass(&wc);
    window = platform::CreateWindow("ListingBenchClient", "client", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    session = TakeSessionSlot(window, 1, nullptr);
    SetPostOfficeConnectionFlag(1);
  }

  DosTestDirs dirs;
  fs::path mail;
  platform::HWND window = 0;
  uint16_t session = 0;
};

PostOfficeOnDisk& TheOffice() {
  static PostOfficeOnDisk office;
  return office;
}

void BM_ListUserBox(benchmark::State& state) {
  PostOfficeOnDisk& office = TheOffice();
  const auto reopen = static_cast<uint16_t>(state.range(0));
  for (auto _ : state) {
    g_listed = 0;
    if (EMLGetEnvelopeHeader(office.session, EML_BOX_USER, reopen) != 0 || g_listed != kEntries) {
      state.SkipWithError("listing incomplete");
      break;
    }
  }
  state.counters["envelopes/s"] = benchmark::Counter(static_cast<double>(kEntries), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ListUserBox)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadBothFilesWhole(benchmark::State& state) {
  PostOfficeOnDisk& office = TheOffice();
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    size_t total = 0;
    for (const char* name : {"MAIL.BOX", "IVANOV.BOX"}) {
      platform::DosFile* file = platform::_fsopen(DosTestDirs::Dos(office.mail / name).c_str(), "rb", SH_DENYNONE);
      size_t got;
      while ((got = platform::fread(buffer.data(), 1, buffer.size(), file)) > 0) total += got;
      platform::fclose(file);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReadBothFilesWhole)->Unit(benchmark::kMillisecond);

}  // namespace
