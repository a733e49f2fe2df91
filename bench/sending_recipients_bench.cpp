// Cost of EMLSendEnvelope for 1, 10 and 100 recipients on this node, one 2 KB file each, and
// of one send as the stored files of the post office grow.
// The waits the post office prescribes (200 ms after each new stored file, 55 ms after
// naming) run on a fake clock, so the time measured is the work beyond them; the counter
// mandated_wait_ms shows what they would add per send on a real clock.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>
#include <string>

#include "common/envelope_records.h"
#include "fixtures/dos_test_dirs.h"
#include "fixtures/post_office.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "ulmex/core/library_state.h"
#include "ulmex/core/mail_config.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/session_table.h"
#include "formats/counter_codecs.h"
#include "ulmex/ulmex.h"

namespace {

using envelope_tests::DosTestDirs;
namespace fs = std::filesystem;

platform::LRESULT Client(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wp, platform::LPARAM lp) {
  return msg == EMLM_SENT ? 0 : platform::DefWindowProc(hwnd, msg, wp, lp);
}

// A post office on this node with `recipients` boxes, a letter with one 2 KB file to all of
// them and a session that sends it; MAILFIL holds `stored_files` files from earlier letters.
class SendingPostOffice {
 public:
  SendingPostOffice(int recipients, int stored_files) {
    post_ = dirs_.MailDir("post");
    const fs::path local = dirs_.MailDir("local");
    ulmex::MailSettings& settings = ulmex::MutableMailSettings();
    settings.post_office_dir = DosTestDirs::Dos(post_);
    settings.local_mail_dir = DosTestDirs::Dos(local);
    settings.local_file_dir = DosTestDirs::Dos(local / "MAILFIL");
    settings.cnf_dir = DosTestDirs::Dos(dirs_.root());  // freg.dbf: who has a box here
    settings.user_name = "SENDER";
    settings.host = "AAA";
    std::ofstream(dirs_.root() / "is99.cnf") << "IDMAIL=AAA\r\nMAILDIR=" << DosTestDirs::Dos(post_) << "\r\n";
    config_.emplace(DosTestDirs::Dos(dirs_.root() / "is99.cnf").c_str());
    std::ofstream(post_ / "MAIL.BOX");
    std::ofstream(post_ / "SENDER.BOX");
    std::vector<fixtures::UserRecord> users{{.name = "SENDER", .password = "PW"}};
    for (int i = 0; i < recipients; ++i) {
      std::ofstream(post_ / ("U" + std::to_string(i) + ".BOX"));
      users.push_back({.name = "U" + std::to_string(i), .password = "PW"});
    }
    std::ofstream(dirs_.root() / "freg.dbf", std::ios::binary) << fixtures::FregDbfBytes(users);
    std::ofstream(dirs_.root() / "file.txt") << std::string(2048, 'x');
    for (int i = 0; i < stored_files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "m%06d.fil", i);
      std::ofstream(post_ / "MAILFIL" / name) << "stored";
    }
    const auto counter = envelopes::EncodeFilesRec(stored_files);
    std::ofstream(post_ / "FILES.REC", std::ios::binary)
        .write(reinterpret_cast<const char*>(counter.data()), static_cast<std::streamsize>(counter.size()));

    platform::WNDCLASS wc{};
    wc.lpfnWndProc = Client;
    wc.lpszClassName = "SendingBenchClient";
    platform::RegisterClass(&wc);
    window_ = platform::CreateWindow("SendingBenchClient", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
    session_ = TakeSessionSlot(window_, 1, nullptr);
    SetPostOfficeConnectionFlag(1);

    letter_ = envelope_records::NewEnvelope();
    letter_->status = EML_STATUS_NEW;
    letter_->subject = envelope_records::CopyText("Bench");
    for (int i = 0; i < recipients; ++i) {
      EMADDRESSITEM* item = envelope_records::NewAddressItem();
      item->address = envelope_records::CopyText(("U" + std::to_string(i) + ".AAA").c_str());
      envelope_records::AppendAddressItem(letter_->recipients, item);
    }
    EMFILEITEM* file = envelope_records::NewFileItem();
    file->name = envelope_records::CopyText(DosTestDirs::Dos(dirs_.root() / "file.txt").c_str());
    envelope_records::AppendFileItem(letter_->files, file);
  }
  ~SendingPostOffice() {
    envelope_records::FreeEnvelope(letter_);
    SetPostOfficeConnectionFlag(0);
    // A session slot is never given out twice in one load of the library: end the session
    // and start the table afresh, as a new load does, so that every run finds a free slot.
    EndSession(session_);
    ResetSessionTable();
    platform::DestroyWindow(window_);
    ulmex::ResetMailSettings();
    ulmex::ResetMailConfig();
  }

  bool Send() { return session_ != 0 && EMLSendEnvelope(session_, letter_) == 0; }

 private:
  DosTestDirs dirs_;
  fs::path post_;
  std::optional<ulmex::MailConfig> config_;
  platform::HWND window_ = 0;
  uint16_t session_ = 0;
  EMENVELOPE* letter_ = nullptr;
};

// CPU time this process spent in its own code (not in the kernel) so far, in nanoseconds.
double UserCpuNs() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) * 1e9 + static_cast<double>(usage.ru_utime.tv_usec) * 1e3;
}

// user_ns: the part of each send's CPU time spent outside the kernel; most of a send's CPU is
// the file system's (creating, writing and committing files), which moves with its state.
void RunSends(benchmark::State& state, platform::FakeClock& clock, SendingPostOffice& office) {
  const uint64_t slept_before = clock.slept_ms();
  const double user_before = UserCpuNs();
  for (auto _ : state) {
    if (!office.Send()) {
      state.SkipWithError("send failed");
      break;
    }
  }
  state.counters["mandated_wait_ms"] =
      benchmark::Counter(static_cast<double>(clock.slept_ms() - slept_before), benchmark::Counter::kAvgIterations);
  state.counters["user_ns"] = benchmark::Counter(UserCpuNs() - user_before, benchmark::Counter::kAvgIterations);
}

void BM_SendToLocalRecipients(benchmark::State& state) {
  platform::FakeClock clock;
  platform::ScopedClock guard(clock);
  SendingPostOffice office(static_cast<int>(state.range(0)), 0);
  RunSends(state, clock, office);
}
BENCHMARK(BM_SendToLocalRecipients)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// One send to one recipient while MAILFIL holds 21, 1,000, 10,000 or 100,000 stored files: the
// cost should not grow with the files already there.
void BM_SendWithStoredFiles(benchmark::State& state) {
  platform::FakeClock clock;
  platform::ScopedClock guard(clock);
  SendingPostOffice office(1, static_cast<int>(state.range(0)));
  RunSends(state, clock, office);
}
// Two seconds each: most of a send's CPU is the file system's, which moves from send to send.
BENCHMARK(BM_SendWithStoredFiles)->Arg(21)->Arg(1000)->Arg(10000)->Arg(100000)->MinTime(2)->Unit(benchmark::kMicrosecond);

}  // namespace
