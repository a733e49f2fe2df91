// Envelope stamps over date.rec and stored-file names over FILES.REC, in one process and
// in several processes drawing from one post office at the same time.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/dos_test_dirs.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "ulmex/envelopes/envelope_counters.h"

using envelope_tests::DosTestDirs;
namespace fs = std::filesystem;

namespace {

std::time_t LocalWall(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::vector<uint8_t> Bytes(const ulmex::TimeStamp& s) { return {s.day, s.month, s.year, s.hour, s.minute, s.second}; }

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EnvelopeStamps, SameSecondStampsDifferBySecondAndAClockSetBackContinuesFromTheLast) {
  DosTestDirs dirs;
  const fs::path mail = dirs.MailDir("post");
  const std::string dos = DosTestDirs::Dos(mail);

  platform::FakeClock noon(LocalWall(2026, 3, 5, 12, 0, 0));
  ulmex::TimeStamp first{}, second{}, third{};
  {
    platform::ScopedClock use(noon);
    EXPECT_TRUE(envelopes::NewEnvelopeStampIn(dos, first));
    envelopes::NewEnvelopeStampIn(dos, second);
  }
  EXPECT_EQ(Bytes(first), (std::vector<uint8_t>{5, 3, 126, 12, 0, 0}));
  EXPECT_EQ(Bytes(second), (std::vector<uint8_t>{5, 3, 126, 12, 0, 1}));
  EXPECT_EQ(FileBytes(mail / "date.rec"), std::string("\x05\x03\x7e\x0c\x00\x01", 6));

  platform::FakeClock hour_earlier(LocalWall(2026, 3, 5, 11, 0, 0));
  {
    platform::ScopedClock use(hour_earlier);
    envelopes::NewEnvelopeStampIn(dos, third);
  }
  EXPECT_EQ(Bytes(third), (std::vector<uint8_t>{5, 3, 126, 12, 0, 2}));

  platform::FakeClock next_day(LocalWall(2026, 3, 6, 8, 30, 0));
  {
    platform::ScopedClock use(next_day);
    envelopes::NewEnvelopeStampIn(dos, third);
  }
  EXPECT_EQ(Bytes(third), (std::vector<uint8_t>{6, 3, 126, 8, 30, 0}));
}

// date.rec is written by every workstation: a stamp no clock issues (fields out of range, or
// the last second the year byte holds) must not make two draws give the same stamp.
TEST(EnvelopeStamps, ADamagedDateRecNeverGivesAStampTwice) {
  const std::string damaged[] = {
      std::string("\x1f\x0c\xff\x3e\x42\xe7", 6),  // hour 62, minute 66, second 231 in 2155
      std::string("\x1f\x0c\xff\x17\x3b\x3b", 6),  // 31.12.2155 23:59:59: its next second wraps
      std::string("\x1f\x0c\xfe\x17\x3b\x3b", 6),  // 31.12.2154 23:59:59: the next one is in 2155
      std::string("\x28\x0d\x7e\x18\x3c\x3c", 6),  // day 40 of month 13, 24:60:60
  };
  for (const std::string& bytes : damaged) {
    DosTestDirs dirs;
    const fs::path mail = dirs.MailDir("post");
    std::ofstream(mail / "date.rec", std::ios::binary) << bytes;
    platform::FakeClock midnight(LocalWall(2026, 3, 5, 0, 0, 0));
    platform::ScopedClock use(midnight);
    std::set<std::vector<uint8_t>> issued;
    for (int i = 0; i < 3; ++i) {
      ulmex::TimeStamp stamp{};
      envelopes::NewEnvelopeStampIn(DosTestDirs::Dos(mail), stamp);
      EXPECT_EQ(Bytes(stamp).at(0), 5);
      EXPECT_TRUE(issued.insert(Bytes(stamp)).second) << "draw " << i;
    }
  }
}

TEST(EnvelopeStamps, WithoutADirectoryForDateRecTheClockAlone) {
  DosTestDirs dirs;
  platform::FakeClock clock(LocalWall(2026, 3, 5, 12, 0, 0));
  platform::ScopedClock use(clock);
  ulmex::TimeStamp stamp{};
  // The stamp is not reserved: a send must not use it.
  EXPECT_FALSE(envelopes::NewEnvelopeStampIn(DosTestDirs::Dos(dirs.MailDir("x") / "missing"), stamp));
  EXPECT_EQ(Bytes(stamp), (std::vector<uint8_t>{5, 3, 126, 12, 0, 0}));
}

void WriteFilesRec(const fs::path& mail, int32_t value) {
  std::ofstream out(mail / "FILES.REC", std::ios::binary);
  out.write(reinterpret_cast<const char*>(&value), 4);  // the host is little-endian, as the file
}

TEST(StoredFileNames, AfterTheLastNumberComesZero) {
  DosTestDirs dirs;
  const fs::path mail = dirs.MailDir("post");
  WriteFilesRec(mail, 999999);
  platform::FakeClock clock;
  platform::ScopedClock use(clock);
  envelopes::StoredFileCounter counter;
  char number[7];
  const std::string path = envelopes::NewStoredFileNameIn(DosTestDirs::Dos(mail), counter, true, number);
  EXPECT_EQ(path, DosTestDirs::Dos(mail) + "\\MAILFIL\\m000000.fil");
  EXPECT_STREQ(number, "000000");
  EXPECT_TRUE(fs::exists(mail / "MAILFIL" / "m000000.fil"));
  EXPECT_EQ(fs::file_size(mail / "MAILFIL" / "m000000.fil"), 0u);
  EXPECT_EQ(FileBytes(mail / "FILES.REC"), std::string("\0\0\0\0", 4));
  EXPECT_GE(clock.slept_ms(), 200u + 55u) << "post-office names stay visible to the peers first";
}

TEST(StoredFileNames, DamagedFilesRecWrapsInUnsignedArithmetic) {
  struct Case {
    int32_t stored;
    int32_t current;  // the in-memory counter
    int32_t next;
  };
  const Case cases[] = {
      {0x7fffffff, 1, 0}, {-1, 1, 0}, {-5, 1, 0}, {999998, 1, 999999}, {17, 0x7fffffff, 18}, {3, 999999, 4},
  };
  for (const Case& c : cases) {
    DosTestDirs dirs;
    const fs::path mail = dirs.MailDir("post");
    WriteFilesRec(mail, c.stored);
    envelopes::StoredFileCounter counter;
    EXPECT_EQ(envelopes::NextFileCounterIn(DosTestDirs::Dos(mail), counter, c.current), c.next) << c.stored;
    int32_t written = -2;
    std::ifstream(mail / "FILES.REC", std::ios::binary).read(reinterpret_cast<char*>(&written), 4);
    EXPECT_EQ(written, c.next) << c.stored;
  }
}

TEST(StoredFileNames, SkipsExistingFilesAndKeepsCountingWithoutFilesRec) {
  DosTestDirs dirs;
  const fs::path mail = dirs.MailDir("local");
  std::ofstream(mail / "MAILFIL" / "m000002.fil").put('x');
  platform::FakeClock clock;
  platform::ScopedClock use(clock);
  envelopes::StoredFileCounter counter;  // starts at 1 as after loading the library
  char number[7];
  envelopes::NewStoredFileNameIn(DosTestDirs::Dos(mail), counter, false, number);
  EXPECT_STREQ(number, "000003");
  EXPECT_EQ(clock.slept_ms(), 55u);

  // FILES.REC held by somebody else: after half a second of the clock the in-memory counter
  // goes on, and the rest of this naming does not wait for the file again.
  const int holder = platform::sopen(DosTestDirs::Dos(mail / "FILES.REC").c_str(), O_RDWR, SH_DENYRW);
  ASSERT_GE(holder, 0);
  std::ofstream(mail / "MAILFIL" / "m000004.fil").put('x');
  const uint64_t before = clock.slept_ms();
  envelopes::NewStoredFileNameIn(DosTestDirs::Dos(mail), counter, false, number);
  platform::close(holder);
  EXPECT_STREQ(number, "000005");
  EXPECT_GE(clock.slept_ms() - before, 500u);
  EXPECT_LT(clock.slept_ms() - before, 1000u);
}

TEST(StoredFileNames, GivesUpAfterTwentyOneFailedCreations) {
  DosTestDirs dirs;
  const fs::path mail = dirs.MailDir("post");
  fs::remove(mail / "MAILFIL");
  platform::FakeClock clock;
  platform::ScopedClock use(clock);
  envelopes::StoredFileCounter counter;
  char number[7];
  EXPECT_EQ(envelopes::NewStoredFileNameIn(DosTestDirs::Dos(mail), counter, true, number), "");
  EXPECT_STREQ(number, "999999");
  EXPECT_EQ(counter.current, 22) << "one number per creation tried";
}

// The caller is told of a file before a create that a kill could cut (its number drawn from
// FILES.REC is no one else's), after the create of a number counted without FILES.REC (it
// could be another's), and that a failed create made nothing.
TEST(StoredFileNames, TheCallerIsToldOfEachFileBeforeItCouldBeLeftBehind) {
  DosTestDirs dirs;
  const fs::path mail = dirs.MailDir("post");
  platform::FakeClock clock;
  platform::ScopedClock use(clock);
  struct Told {
    std::string name;
    envelopes::StoredFileEvent event;
    bool existed;
  };
  std::vector<Told> told;
  const envelopes::CreatedFileNotice notice = [&](const std::string& path, envelopes::StoredFileEvent event) {
    const std::string name = path.substr(path.find_last_of('\\') + 1);
    told.push_back({name, event, fs::exists(mail / "MAILFIL" / name)});
  };
  envelopes::StoredFileCounter counter;
  char number[7];
  envelopes::NewStoredFileNameIn(DosTestDirs::Dos(mail), counter, false, number, notice);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].name, std::string("m") + number + ".fil");
  EXPECT_EQ(told[0].event, envelopes::StoredFileEvent::kMayBeMade);
  EXPECT_FALSE(told[0].existed) << "told before the create";

  // FILES.REC held: the number is counted here alone and told of once its file is made.
  const int holder = platform::sopen(DosTestDirs::Dos(mail / "FILES.REC").c_str(), O_RDWR, SH_DENYRW);
  ASSERT_GE(holder, 0);
  told.clear();
  envelopes::NewStoredFileNameIn(DosTestDirs::Dos(mail), counter, false, number, notice);
  platform::close(holder);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].event, envelopes::StoredFileEvent::kMayBeMade);
  EXPECT_TRUE(told[0].existed) << "told after the create";

  // The file directory gone: every create fails, and each told of is taken back.
  fs::remove_all(mail / "MAILFIL");
  told.clear();
  EXPECT_EQ(envelopes::NewStoredFileNameIn(DosTestDirs::Dos(mail), counter, false, number, notice), "");
  ASSERT_EQ(told.size(), 42u);
  for (size_t i = 0; i < told.size(); i += 2) {
    EXPECT_EQ(told[i].event, envelopes::StoredFileEvent::kMayBeMade);
    EXPECT_EQ(told[i + 1].event, envelopes::StoredFileEvent::kNotMade);
    EXPECT_EQ(told[i + 1].name, told[i].name);
  }
}

// Time runs twenty times faster than the host's: the waits of the counters (one second
// between date.rec attempts, 200 ms for the peers) stay in proportion, but take little time.
class FastClock : public platform::Clock {
 public:
  uint64_t monotonic_ms() override {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) * 20;
  }
  std::time_t wall_time() override { return std::time(nullptr); }
  int wall_millis() override { return 0; }
  void sleep_ms(uint64_t ms) override { std::this_thread::sleep_for(std::chrono::microseconds(ms * 50)); }
};

TEST(EnvelopeCounters, ProcessesDrawingFromOnePostOfficeNeverGetTheSameStampOrFile) {
  DosTestDirs dirs;
  const fs::path mail = dirs.MailDir("post");
  const std::string dos = DosTestDirs::Dos(mail);
  constexpr int kProcesses = 4;
  constexpr int kDraws = 20;

  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FastClock clock;
      platform::set_clock(&clock);
      std::ofstream out(mail / ("drawn" + std::to_string(p)));
      envelopes::StoredFileCounter counter;
      for (int i = 0; i < kDraws; ++i) {
        ulmex::TimeStamp stamp{};
        envelopes::NewEnvelopeStampIn(dos, stamp);
        char number[7];
        const std::string name = envelopes::NewStoredFileNameIn(dos, counter, true, number);
        for (uint8_t b : Bytes(stamp)) out << int(b) << '.';
        out << ' ' << name << '\n';
      }
      out.close();
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::set<std::string> stamps, names;
  for (int p = 0; p < kProcesses; ++p) {
    std::ifstream in(mail / ("drawn" + std::to_string(p)));
    std::string stamp, name;
    int lines = 0;
    while (in >> stamp >> name) {
      ++lines;
      EXPECT_TRUE(stamps.insert(stamp).second) << "stamp drawn twice: " << stamp;
      EXPECT_TRUE(names.insert(name).second) << "stored file drawn twice: " << name;
      EXPECT_NE(name, "");
    }
    EXPECT_EQ(lines, kDraws);
  }
  EXPECT_EQ(stamps.size(), static_cast<size_t>(kProcesses * kDraws));
}

}  // namespace
