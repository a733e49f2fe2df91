// Listing a user box against MAIL.BOX, beside reading both files whole in the same process.
//
// BM_ListUserBox/0 and /1: 10,000 entries against 100,000 central records, with the files held
// open (reopen 0) and reopened around every message (reopen 1, as the notifier lists). The
// counters read_per_delivered (bytes the process read from files over the bytes of the entries
// and records listed) and the anchor BM_ReadBothFilesWhole (the same files through the
// platform's streams, as `cat` would read them) show what the listing costs beyond the data.
//
// BM_HandOverOnly: what a listing of 10,000 envelopes costs without any file: the same records,
// decoded once beforehand, made into envelopes, sent to the window and freed by the client.
// It is the floor of BM_ListUserBox/0 that reading cannot lower.
//
// BM_ReopenFloor: the floor of BM_ListUserBox/1 that no implementation of the reopen flag can
// go below: for each of the 10,000 entries, both files opened with a bare host open (no path
// resolution, no share modes), the entry and its record read, both closed; nothing decoded.
//
// BM_ListingGrowth/N: a box of N entries, each with its own record, listed with the files held
// open; the counters show the time per envelope and the peak of the heap while the listing runs
// (sampled at every message, so its time is not a speed figure): both should stay flat from
// 1,000 to 100,000 entries.
//
// ENVELOPE_TEST_KEEP=1 leaves the files (path printed) for timing `cat`.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "fixtures/dos_test_dirs.h"
#include "fixtures/mailbox_writer.h"
#include "platform/dos_files.h"
#include "platform/window.h"
#include "ulmex/core/library_state.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/session_table.h"
#include "formats/box_entry_codec.h"
#include "formats/central_record_codec.h"
#include "ulmex/envelopes/envelope_listing.h"
#include "formats/field_reader.h"
#include "ulmex/ulmex.h"

namespace fs = std::filesystem;
using envelope_tests::DosTestDirs;

namespace {

constexpr int kRecords = 100000;
constexpr int kEntries = 10000;

long g_listed = 0;
bool g_sample_heap = false;
size_t g_heap_peak = 0;

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Bytes this process has read from files and pipes so far (the kernel's count).
long long BytesReadSoFar() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return 0;
  long long value = 0;
  char key[32];
  while (std::fscanf(io, "%31s %lld", key, &value) == 2) {
    if (std::strcmp(key, "rchar:") == 0) break;
  }
  std::fclose(io);
  return value;
}

platform::LRESULT CountingClient(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wp, platform::LPARAM lp) {
  if (msg != EMLM_ENVELOPE) return platform::DefWindowProc(hwnd, msg, wp, lp);
  if (lp != 0) {
    ++g_listed;
    if (g_sample_heap) g_heap_peak = std::max(g_heap_peak, HeapInUse());
    EMLFREEENVELOPE(reinterpret_cast<EMENVELOPE*>(lp));
  }
  return 1;
}

fixtures::RecordSpec SampleRecord() {
  fixtures::RecordSpec record;
  record.stamp = {5, 3, 126, 10, 0, 0};
  record.sender_name = "PETROV";
  record.sender_host = "AAA";
  record.subject = "Quarterly report and the figures behind it";
  record.reference = "      ABCDEF";
  record.files = {{"QZMAIL", "TXT", "000017", 1, 0, 'S'}, {"REPORT", "DOC", "000018", 0, 1, 'S'}};
  record.recipients = {{"IVANOV", "AAA", {}, 2}, {"SIDOROV", "AAA", {}, 2}};
  return record;
}

// A post office whose IVANOV.BOX lists `entries` of the `records` central records of MAIL.BOX,
// spread evenly over it.
struct PostOfficeOnDisk {
  PostOfficeOnDisk(int records_count, int entries_count) : entries(entries_count) {
    mail = dirs.MailDir("post");
    const fixtures::RecordSpec record = SampleRecord();
    std::vector<uint8_t> records, box;
    for (int i = 0; i < records_count; ++i) {
      const auto position = static_cast<int32_t>(records.size());
      const std::vector<uint8_t> bytes = fixtures::CentralRecordBytes(record, position);
      records.insert(records.end(), bytes.begin(), bytes.end());
      if (i % (records_count / entries_count) == 0) {
        const std::vector<uint8_t> entry = fixtures::BoxEntryBytes({6, 6, record.stamp, position, 2});
        box.insert(box.end(), entry.begin(), entry.end());
        delivered += static_cast<long long>(entry.size() + bytes.size());
        listed.push_back({position, static_cast<int32_t>(bytes.size())});
      }
    }
    fixtures::CreateEmptyFile(mail / "MAIL.BOX");
    fixtures::CreateEmptyFile(mail / "IVANOV.BOX");
    fixtures::AppendBytes(mail / "MAIL.BOX", records);
    fixtures::AppendBytes(mail / "IVANOV.BOX", box);
    if (std::getenv("ENVELOPE_TEST_KEEP") != nullptr) std::printf("files in %s\n", mail.c_str());

    static bool registered = false;
    if (!registered) {
      platform::WNDCLASS wc{};
      wc.lpfnWndProc = CountingClient;
      wc.lpszClassName = "ListingBenchClient";
      platform::RegisterClass(&wc);
      registered = true;
    }
    window = platform::CreateWindow("ListingBenchClient", "client", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    session = TakeSessionSlot(window, 1, nullptr);
    SetPostOfficeConnectionFlag(1);
  }

  // The library's settings name this post office's directory.
  void Use() const {
    ulmex::MailSettings& settings = ulmex::MutableMailSettings();
    settings.post_office_dir = DosTestDirs::Dos(mail);
    settings.user_name = "IVANOV";
  }

  DosTestDirs dirs;
  fs::path mail;
  int entries = 0;
  long long delivered = 0;  // bytes of the listed entries and their records
  struct Listed {
    int32_t position;  // of the entry's record in MAIL.BOX
    int32_t size;      // of that record
  };
  std::vector<Listed> listed;  // one per entry of the box, in its order
  platform::HWND window = 0;
  uint16_t session = 0;
};

PostOfficeOnDisk& TheOffice() {
  static PostOfficeOnDisk office(kRecords, kEntries);
  office.Use();
  return office;
}

// One post office per box size, made once: sessions are never given back in a run.
PostOfficeOnDisk& OfficeOfSize(int entries) {
  static std::map<int, std::unique_ptr<PostOfficeOnDisk>> offices;
  auto& office = offices[entries];
  if (!office) office = std::make_unique<PostOfficeOnDisk>(entries, entries);
  office->Use();
  return *office;
}

void BM_ListUserBox(benchmark::State& state) {
  PostOfficeOnDisk& office = TheOffice();
  const auto reopen = static_cast<uint16_t>(state.range(0));
  const long long read_before = BytesReadSoFar();
  for (auto _ : state) {
    g_listed = 0;
    if (EMLGetEnvelopeHeader(office.session, EML_BOX_USER, reopen) != 0 || g_listed != kEntries) {
      state.SkipWithError("listing incomplete");
      break;
    }
  }
  const double read = static_cast<double>(BytesReadSoFar() - read_before);
  const double iterations = static_cast<double>(state.iterations());
  state.counters["envelopes/s"] = benchmark::Counter(static_cast<double>(kEntries), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["read_per_delivered"] = read / (static_cast<double>(office.delivered) * iterations);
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

void BM_ReopenFloor(benchmark::State& state) {
  PostOfficeOnDisk& office = TheOffice();
  const std::string box = (office.mail / "IVANOV.BOX").string();
  const std::string records = (office.mail / "MAIL.BOX").string();
  std::vector<char> buffer(4096);
  for (auto _ : state) {
    size_t total = 0;
    off_t entry_at = 0;
    for (const PostOfficeOnDisk::Listed& item : office.listed) {
      const int b = ::open(box.c_str(), O_RDONLY | O_CLOEXEC);
      const int r = ::open(records.c_str(), O_RDONLY | O_CLOEXEC);
      const ssize_t entry = ::pread(b, buffer.data(), envelopes::kBoxEntrySize, entry_at);
      const ssize_t record = ::pread(r, buffer.data(), static_cast<size_t>(item.size), item.position);
      ::close(b);
      ::close(r);
      if (entry <= 0 || record <= 0) state.SkipWithError("read");
      total += static_cast<size_t>(entry + record);
      entry_at += entry;
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReopenFloor)->Unit(benchmark::kMillisecond);

void BM_HandOverOnly(benchmark::State& state) {
  PostOfficeOnDisk& office = TheOffice();
  const std::vector<uint8_t> bytes = fixtures::CentralRecordBytes(SampleRecord(), 0);
  envelopes::BufferReader reader(bytes.data(), bytes.size());
  envelopes::MailBox record;
  envelopes::DecodeCentralRecord(reader, record);
  const envelopes::UserBox entry{6, 6, record.stamp, 0, 2};
  for (auto _ : state) {
    g_listed = 0;
    for (int i = 0; i < kEntries; ++i) {
      EMENVELOPE* envelope = envelopes::EnvelopeFromBoxes(office.session, entry, record, EML_BOX_USER, i * 13);
      platform::SendMessage(office.window, EMLM_ENVELOPE, 0, reinterpret_cast<platform::LPARAM>(envelope));
    }
    platform::SendMessage(office.window, EMLM_ENVELOPE, 0, 0);
    if (g_listed != kEntries) state.SkipWithError("not all handed over");
  }
}
BENCHMARK(BM_HandOverOnly)->Unit(benchmark::kMillisecond);

void BM_ListingGrowth(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  PostOfficeOnDisk& office = OfficeOfSize(entries);
  g_sample_heap = true;
  g_heap_peak = 0;
  const size_t heap_before = HeapInUse();
  for (auto _ : state) {
    g_listed = 0;
    if (EMLGetEnvelopeHeader(office.session, EML_BOX_USER, 0) != 0 || g_listed != entries) {
      state.SkipWithError("listing incomplete");
      break;
    }
  }
  g_sample_heap = false;
  state.counters["heap_peak_kib"] = static_cast<double>(g_heap_peak > heap_before ? g_heap_peak - heap_before : 0) / 1024.0;
  state.counters["per_envelope"] = benchmark::Counter(static_cast<double>(entries),
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListingGrowth)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
