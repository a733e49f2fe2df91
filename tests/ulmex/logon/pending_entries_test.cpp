// The user's pending ".ADD" entries reach the ".BOX" at the log-on that makes the user
// present: each entry exactly once, even while other programs go on appending to ".ADD" and
// when an earlier merge was cut off.
#include "ulmex/core/pending_entries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/child_process.h"
#include "fixtures/ivanov_workstation.h"
#include "fixtures/post_office.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/ulmex.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRole = "ULMEX_PENDING_ENTRIES_CHILD";
constexpr const char* kDirectory = "F:\\POST\\MAIL\\";

// A 13-byte entry that tells its number.
std::string Entry(int n) {
  char text[14];
  std::snprintf(text, sizeof text, "%012d\n", n);
  return std::string(text, 13);
}

std::string Entries(int from, int to) {
  std::string out;
  for (int n = from; n < to; ++n) out += Entry(n);
  return out;
}

class PendingEntries : public ::testing::Test {
 protected:
  fs::path Mail(const std::string& name) const { return ws_.post_office().mail_dir_host() / name; }
  void Merge() { ulmex::MergePendingEntries(kDirectory, "IVANOV"); }

  fixtures::Workstation ws_{fixtures::IvanovWorkstation()};
};

// A sender on another workstation: appends numbered entries to IVANOV.ADD, one open each,
// until the file STOP appears; then tells how many.
TEST(PendingEntriesChild, AppendEntries) {
  if (!fixtures::ChildRole(kRole)) GTEST_SKIP() << "runs as the sender of PendingEntries";
  platform::reset_drive_map();
  fixtures::TellParent("ready");
  const fs::path stop = fs::path(std::getenv(kRole)) / "STOP";
  int written = 0;
  while (!fs::exists(stop)) {
    platform::DosFile* add = platform::_fsopen("F:\\POST\\MAIL\\IVANOV.ADD", "ab", SH_DENYRW);
    if (!add) continue;  // the log-on holds it for a moment
    const std::string entry = Entry(written);
    const bool ok = platform::fwrite(entry.data(), 1, entry.size(), add) == entry.size();
    if (platform::fclose(add) == 0 && ok) ++written;
  }
  fixtures::TellParent("wrote " + std::to_string(written));
  fixtures::WaitForParent();
}

TEST_F(PendingEntries, NothingIsLostWhileAnotherProgramAppends) {
  LibraryEntry(LibraryInstance(), "");
  const uint16_t session = EMLGlobalStart(0, ws_.qzwmail_ini_dos().c_str(), 1, nullptr);
  ASSERT_NE(session, 0);
  fixtures::ChildProcess sender({"--gtest_filter=PendingEntriesChild.AppendEntries"},
                                {{"ULMEX_ROOT", ws_.machine_root().string()}, {kRole, Mail("").string()}});
  ASSERT_TRUE(sender.WaitForLine("ready"));
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
  int logons = 0;
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(EMLConnect(session, 1), 0);
    ASSERT_EQ(EMLDisconnect(session), 0);
    ++logons;
  }
  fixtures::WriteFile(Mail("STOP"), "");
  std::string line;
  while ((line = sender.ReadLine()).rfind("wrote ", 0) != 0) ASSERT_FALSE(line.empty());
  const int written = std::stoi(line.substr(6));
  sender.WriteLine("quit");
  sender.Wait();
  ASSERT_EQ(EMLConnect(session, 1), 0);  // takes what came after the last log-on
  EXPECT_EQ(EMLDisconnect(session), 0);
  LibraryEntry(LibraryInstance(), "");

  EXPECT_GT(written, 100);
  EXPECT_GT(logons, 10);
  EXPECT_FALSE(fs::exists(Mail("IVANOV.ADD")));
  const std::string box = fixtures::ReadFile(Mail("IVANOV.BOX"));
  ASSERT_EQ(box.size() % 13, 0u);
  std::vector<int> seen(written, 0);
  int missing = 0, repeated = 0;
  for (size_t at = 0; at < box.size(); at += 13) {
    const int n = std::stoi(box.substr(at, 12));
    if (n >= 0 && n < written) repeated += seen[n]++ > 0;
  }
  for (int times : seen) missing += times == 0;
  EXPECT_EQ(missing, 0) << "of " << written << " entries, during " << logons << " log-ons";
  EXPECT_EQ(repeated, 0) << "of " << written << " entries, during " << logons << " log-ons";
  EXPECT_TRUE(box == Entries(0, written)) << "not in the order written";
}

// The files that a merge cut off at some point leaves behind: the ".BOX" as it then stood
// (what was there, what of the entries aside it got, what other programs appended after),
// the entries aside and the journal; a new ".ADD" came in the meantime as well.
TEST_F(PendingEntries, AMergeThatWasCutOffIsFinishedOnceAtTheNextLogOn) {
  const std::string old = Entries(900, 902), aside = Entries(0, 5), later = Entries(500, 501), fresh = Entries(5, 7);
  const std::string at_start = std::to_string(old.size()) + "\n";
  struct Case {
    const char* what;
    std::string box;
    bool has_aside;
    std::string journal;
    std::string expected;  // the box after the log-on, before the fresh entries
  } cases[] = {
      {"cut off after the rename", old, true, "", old + aside},
      {"cut off while the journal was written", old + later, true, "2", old + later + aside},
      {"cut off before the first write", old, true, at_start, old + aside},
      {"cut off inside an entry", old + aside.substr(0, 32), true, at_start, old + aside},
      {"others appended after two of ours", old + aside.substr(0, 26) + later, true, at_start,
       old + aside.substr(0, 26) + later + aside.substr(26)},
      {"cut off before deleting the entries aside", old + aside + later, true, at_start, old + aside + later},
      {"cut off before deleting the journal", old + aside, false, at_start, old + aside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::WriteFile(Mail("IVANOV.BOX"), c.box);
    if (c.has_aside) fixtures::WriteFile(Mail("IVANOV.ADM"), aside);
    if (!c.journal.empty()) fixtures::WriteFile(Mail("IVANOV.ADJ"), c.journal);
    fixtures::WriteFile(Mail("IVANOV.ADD"), fresh);
    Merge();
    EXPECT_EQ(fixtures::ReadFile(Mail("IVANOV.BOX")), c.expected + fresh);
    for (const char* left : {"IVANOV.ADD", "IVANOV.ADM", "IVANOV.ADJ"}) EXPECT_FALSE(fs::exists(Mail(left))) << left;
  }
}

TEST_F(PendingEntries, ABoxThatCannotBeOpenedKeepsTheEntriesForTheNextLogOn) {
  platform::FakeClock clock;
  platform::ScopedClock use(clock);
  fixtures::WriteFile(Mail("IVANOV.BOX"), Entries(900, 901));
  fixtures::WriteFile(Mail("IVANOV.ADD"), Entries(0, 3));
  platform::DosFile* holder = platform::_fsopen("F:\\POST\\MAIL\\IVANOV.BOX", "rb", SH_DENYRW);
  ASSERT_NE(holder, nullptr);
  Merge();
  EXPECT_EQ(fixtures::ReadFile(Mail("IVANOV.BOX")), Entries(900, 901));
  EXPECT_EQ(fixtures::ReadFile(Mail("IVANOV.ADM")), Entries(0, 3));
  platform::fclose(holder);

  fixtures::WriteFile(Mail("IVANOV.ADD"), Entries(3, 4));  // arrived in the meantime
  Merge();
  EXPECT_EQ(fixtures::ReadFile(Mail("IVANOV.BOX")), Entries(900, 901) + Entries(0, 4));
  EXPECT_FALSE(fs::exists(Mail("IVANOV.ADM")));
  EXPECT_FALSE(fs::exists(Mail("IVANOV.ADJ")));
}

}  // namespace
