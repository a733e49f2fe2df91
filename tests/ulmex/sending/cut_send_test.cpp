// Sends cut off after their stored files were put into the post office but before their
// central record was in MAIL.BOX: the next send of the workstation removes those files, and
// only those.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "fixtures/cut_child.h"
#include "fixtures/sending_fixture.h"
#include "platform/dos_files.h"
#include "ulmex/core/open_retry.h"

namespace sending_tests {
namespace {

class CutSendTest : public SendingTest {
 protected:
  std::set<std::string> StoredFiles() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(post_ / "MAILFIL")) names.insert(entry.path().filename().string());
    return names;
  }

  // The stored files the records of MAIL.BOX name.
  std::set<std::string> NamedFiles() {
    std::set<std::string> names;
    for (const envelopes::MailBox& record : ReadAllRecords(post_ / "MAIL.BOX"))
      for (const envelopes::FileItem& file : record.files) names.insert("m" + std::string(file.number, 6) + ".fil");
    return names;
  }

  std::vector<fs::path> SendNotes() {
    std::vector<fs::path> notes;
    for (const auto& entry : fs::directory_iterator(local_))
      if (entry.path().extension() == ".PUT") notes.push_back(entry.path());
    return notes;
  }

  uint16_t Send(const std::vector<std::string>& files) {
    EMENVELOPE* letter = Letter({"PETROV.AAA"}, files);
    const uint16_t result = EMLSendEnvelope(Session(1), letter);
    EMLFREEENVELOPE(letter);
    return result;
  }
};

// Killed while it waits for MAIL.BOX (another workstation holds it) with its two files in
// the post office: the next send removes them.
TEST_F(CutSendTest, TheNextSendRemovesTheFilesOfASendKilledBeforeItsRecord) {
  const std::vector<std::string> files = {SourceFile("REPORT.TXT", 600), SourceFile("NOTE.TXT", 50)};
  {
    ulmex::DosFilePtr holder(platform::_fsopen(DosTestDirs::Dos(post_ / "MAIL.BOX").c_str(), "r+b", SH_DENYWR));
    ASSERT_TRUE(holder);
    const fixtures::CutOff cut = fixtures::KillWhenSignalled([&](int signal_fd) {
      platform::set_clock(nullptr);  // MAIL.BOX is waited for in real time
      fixtures::SignalWhen(
          signal_fd,
          [&] {
            for (const fs::path& note : SendNotes()) {
              const std::string text = ReadBytes(note);
              if (std::count(text.begin(), text.end(), '\n') == 2 && StoredFiles().size() == 2) return true;
            }
            return false;
          },
          1000, std::chrono::milliseconds(5));
      Send(files);
    });
    ASSERT_TRUE(cut.signalled);
    ASSERT_TRUE(cut.killed);
  }
  ASSERT_EQ(StoredFiles().size(), 2u);
  ASSERT_TRUE(NamedFiles().empty());

  ASSERT_EQ(Send({SourceFile("OTHER.TXT", 300)}), 0);

  EXPECT_EQ(StoredFiles(), NamedFiles());
  EXPECT_EQ(StoredFiles().size(), 1u);
  EXPECT_TRUE(SendNotes().empty());
}

// Notes as a killed send leaves them: files its record names stay, the others go; a note
// that a living send holds is not touched.
TEST_F(CutSendTest, OnlyFilesNoRecordNamesAreRemoved) {
  ASSERT_EQ(Send({SourceFile("REPORT.TXT", 600)}), 0);
  const envelopes::MailBox record = LastCentralRecord();
  const std::string named = "m" + std::string(record.files.at(0).number, 6) + ".fil";
  const std::string position = std::to_string(record.position);
  for (const char* orphan : {"m000700.fil", "m000701.fil", "m000702.fil", "m000703.fil", "m000704.fil", "m000705.fil"})
    WriteBytes(post_ / "MAILFIL" / orphan, "copied by a send that died");
  // Cut after its record was appended; cut while it appended (the record at that place
  // names other files); cut before.
  WriteBytes(local_ / "F000001.PUT", "file " + named + "\nrecord " + position + "\n");
  WriteBytes(local_ / "F000002.PUT", "file m000700.fil\nrecord " + position + "\n");
  WriteBytes(local_ / "F000003.PUT", "file m000701.fil\nfile m0007");
  WriteBytes(local_ / "F000004.PUT", "file m000702.fil\n");
  // The same, with the MAIL.BOX it appended to named: this one, or one that a compaction has
  // replaced since, whose positions say nothing about the files (they stay).
  struct stat central {};
  ASSERT_EQ(stat((post_ / "MAIL.BOX").c_str(), &central), 0);
  const std::string same = std::to_string(central.st_dev) + ":" + std::to_string(central.st_ino);
  WriteBytes(local_ / "F000005.PUT", "file m000703.fil\nrecord " + position + " " + same + "\n");
  WriteBytes(local_ / "F000006.PUT", "file m000704.fil\nrecord " + position + " 1:1\n");
  // Its record in MAIL.BOX, but a file it made and did not use could not be deleted then
  // (the file server out of reach): that one goes, the record's stays.
  WriteBytes(local_ / "F000007.PUT", "file m000705.fil\nfile " + named + "\nrecord " + position + " " + same + "\n");
  ulmex::DosFilePtr living(platform::_fsopen(DosTestDirs::Dos(local_ / "F000004.PUT").c_str(), "r+b", SH_DENYRW));
  ASSERT_TRUE(living);

  ASSERT_EQ(Send({SourceFile("NOTE.TXT", 50)}), 0);

  std::set<std::string> expected = NamedFiles();
  expected.insert("m000702.fil");
  expected.insert("m000704.fil");
  EXPECT_EQ(StoredFiles(), expected);
  ASSERT_EQ(SendNotes().size(), 1u);
  EXPECT_EQ(SendNotes()[0].filename(), "F000004.PUT");
}

}  // namespace
}  // namespace sending_tests
