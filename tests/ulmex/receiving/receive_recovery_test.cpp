// Receives cut off by SIGKILL at the steps that matter, in a child process of the same
// workstation, and the next receive that finishes or undoes them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "fixtures/cut_child.h"
#include "fixtures/post_office.h"
#include "fixtures/receiving_fixture.h"
#include "fixtures/scratch_dir.h"
#include "platform/dos_files.h"
#include "ulmex/core/open_retry.h"

namespace receiving_tests {
namespace {

class RecoveryTest : public ReceivingTest {
 protected:
  // Runs body in a child process and kills it once it has written to the pipe.
  void KillWhen(const std::function<void(int signal_fd)>& body) {
    const fixtures::CutOff cut = fixtures::KillWhenSignalled(body);
    ASSERT_TRUE(cut.signalled);
    ASSERT_TRUE(cut.killed);
  }

  std::vector<fs::path> Notes() {
    std::vector<fs::path> notes;
    for (const fs::path& file : FilesIn(local_))
      if (file.extension() == ".RCV") notes.push_back(file);
    return notes;
  }

  std::vector<fs::path> ScratchDirs() {
    std::vector<fs::path> dirs;
    for (const auto& entry : fs::directory_iterator(inbox_))
      if (entry.is_directory()) dirs.push_back(entry.path());
    std::sort(dirs.begin(), dirs.end());
    return dirs;
  }
};

// The client had the files in hand when its process died: the post office already records
// the envelope as received, so the next receive delivers it from the local box.
TEST_F(RecoveryTest, KilledWhileTheClientHandlesTheFilesTheNextReceiveDeliversThem) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}, "first"));
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}, "second"));
  const std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
  ASSERT_EQ(listed.size(), 2u);
  const size_t sent_copies = FilesIn(local_ / "MAILFIL").size();  // the sender's, on this workstation too

  KillWhen([&](int signal_fd) {
    WhileReceived() = [signal_fd] {
      (void)!write(signal_fd, "x", 1);
      pause();
    };
    EMLReceiveEnvelope(Receiver(), listed[0]);
  });
  ASSERT_EQ(Notes().size(), 1u);
  ASSERT_EQ(List("PETROV", EML_BOX_USER).size(), 1u) << "the post office has it as received";

  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed[1]), 0);

  ASSERT_EQ(ReceivedMessages().size(), 2u);
  EXPECT_EQ(ReceivedMessages()[0].contents, std::vector<std::string>{Source("REPORT.TXT")});
  EXPECT_EQ(ReceivedMessages()[1].contents, std::vector<std::string>{Source("NOTE.TXT")});
  EXPECT_EQ(FilesIn(inbox_).size(), 2u) << "the files the dead process delivered are gone";
  EXPECT_TRUE(List("PETROV", EML_BOX_LOCAL_RECEIVED).empty());
  EXPECT_EQ(FilesIn(local_ / "MAILFIL").size(), sent_copies);
  EXPECT_TRUE(Notes().empty());
  EXPECT_TRUE(ScratchDirs().empty());
}

// With nothing else to receive, the user takes the letter from the local box: the receive
// finishes the cut-off one by delivering it, once, and reports success for it.
TEST_F(RecoveryTest, KilledWhileHandlingThenTakenFromTheLocalBoxIsDeliveredOnce) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}));
  EMENVELOPE* listed = List("PETROV", EML_BOX_USER)[0];
  KillWhen([&](int signal_fd) {
    WhileReceived() = [signal_fd] {
      (void)!write(signal_fd, "x", 1);
      pause();
    };
    EMLReceiveEnvelope(Receiver(), listed);
  });
  const std::vector<EMENVELOPE*> stranded = List("PETROV", EML_BOX_LOCAL_RECEIVED);
  ASSERT_EQ(stranded.size(), 1u);

  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), stranded[0]), 0);

  ASSERT_EQ(ReceivedMessages().size(), 1u);
  EXPECT_EQ(ReceivedMessages()[0].contents, std::vector<std::string>{Source("REPORT.TXT")});
  EXPECT_EQ(FilesIn(inbox_).size(), 1u);
  EXPECT_TRUE(List("PETROV", EML_BOX_LOCAL_RECEIVED).empty());
  EXPECT_TRUE(Notes().empty());
}

// Cut off while the local copy is saved (another program holds LMAIL.BOX, so the save waits):
// the post office was not touched, the receive is undone and the envelope received once.
TEST_F(RecoveryTest, KilledBeforeThePostOfficeIsTouchedTheReceiveIsUndone) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600), SourceFile("NOTE.TXT", 50)}));
  EMENVELOPE* listed = List("PETROV", EML_BOX_USER)[0];
  const size_t sent_copies = FilesIn(local_ / "MAILFIL").size();  // the sender's, on this workstation too
  {
    ulmex::DosFilePtr holder(platform::_fsopen(DosTestDirs::Dos(local_ / "LMAIL.BOX").c_str(), "r+b", SH_DENYRW));
    ASSERT_TRUE(holder);
    KillWhen([&](int signal_fd) {
      platform::set_clock(nullptr);  // the save waits for LMAIL.BOX in real time
      fixtures::SignalWhen(
          signal_fd,
          [&] {
            for (const fs::path& note : Notes())
              if (ReadBytes(note).find("\nsaving ") != std::string::npos) return true;
            return false;
          },
          500, std::chrono::milliseconds(10));
      EMLReceiveEnvelope(Receiver(), listed);
    });
  }
  EXPECT_EQ(FilesIn(inbox_).size(), 2u) << "delivered by the dead process";
  EXPECT_EQ(FilesIn(local_ / "MAILFIL").size(), sent_copies + 2) << "fetched by the dead process";

  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed), 0);

  ASSERT_EQ(ReceivedMessages().size(), 1u);
  EXPECT_EQ(ReceivedMessages()[0].contents, (std::vector<std::string>{Source("REPORT.TXT"), Source("NOTE.TXT")}));
  EXPECT_EQ(FilesIn(inbox_).size(), 2u);
  EXPECT_EQ(FilesIn(local_ / "MAILFIL").size(), sent_copies);
  EXPECT_TRUE(List("PETROV", EML_BOX_USER).empty());
  EXPECT_TRUE(List("PETROV", EML_BOX_LOCAL_RECEIVED).empty());
  EXPECT_TRUE(Notes().empty());
}

// The client took the files, and the process died before the local copy was dropped (a note
// as such a process leaves it): the next receive drops it, without delivering it again.
TEST_F(RecoveryTest, TakenButStillInTheLocalBoxIsDroppedNotDeliveredAgain) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}, "first"));
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}, "second"));
  const std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
  ReceiveAnswer() = 0;
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed[0]), 0);
  const std::vector<EMENVELOPE*> local = List("PETROV", EML_BOX_LOCAL_RECEIVED);
  ASSERT_EQ(local.size(), 1u);
  const std::string stored = local[0]->files->items[0]->storedFile;
  ASSERT_TRUE(fs::exists(local_ / "MAILFIL" / stored));
  fixtures::WriteFile(local_ / "R000900.RCV", "origin 1\nbox " + std::to_string(listed[0]->entryPosition) + "\nlocal " +
                                         stored + "\nsaved " + std::to_string(local[0]->entryPosition) +
                                         "\nmarked\ndelivered " + DosTestDirs::Dos(inbox_ / "M000077.FIL") +
                                         "\ntaken\n");
  fixtures::WriteFile(inbox_ / "M000077.FIL", "taken by the client");

  ReceiveAnswer() = 1;
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed[1]), 0);

  ASSERT_EQ(ReceivedMessages().size(), 2u);
  EXPECT_EQ(ReceivedMessages()[1].contents, std::vector<std::string>{Source("NOTE.TXT")});
  EXPECT_TRUE(List("PETROV", EML_BOX_LOCAL_RECEIVED).empty());
  EXPECT_FALSE(fs::exists(local_ / "MAILFIL" / stored));
  EXPECT_EQ(ReadBytes(inbox_ / "M000077.FIL"), "taken by the client");
  EXPECT_TRUE(Notes().empty());
}

// Killed while its files are moved from the scratch directory to their names (before a
// rename, between a rename and its note, or after): the next receive leaves the letter's
// files once, and no scratch directory.
TEST_F(RecoveryTest, KilledWhileItsFilesAreMovedNoSecondCopyStays) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600), SourceFile("NOTE.TXT", 50)}));
  EMENVELOPE* listed = List("PETROV", EML_BOX_USER)[0];
  KillWhen([&](int signal_fd) {
    WhileReceived() = [] { pause(); };
    fixtures::SignalWhen(
        signal_fd,
        [&] {
          for (const fs::path& note : Notes())
            if (ReadBytes(note).find("delivering") != std::string::npos) return true;
          return false;
        },
        20000, std::chrono::milliseconds(0));
    EMLReceiveEnvelope(Receiver(), listed);
  });

  // The kill lands a moment after the signal: when the dead process had marked the post office
  // already, the letter is its; the next receive hands it over all the same and refuses the
  // listed envelope, which is no longer in the box.
  const bool marked_by_the_dead = List("PETROV", EML_BOX_USER).empty();
  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), listed), marked_by_the_dead ? 1 : 0);
  ASSERT_EQ(ReceivedMessages().size(), 1u);
  EXPECT_EQ(ReceivedMessages()[0].contents, (std::vector<std::string>{Source("REPORT.TXT"), Source("NOTE.TXT")}));
  EXPECT_EQ(FilesIn(inbox_).size(), 2u) << "the files of the letter, once";
  EXPECT_TRUE(ScratchDirs().empty());
  EXPECT_TRUE(Notes().empty());
}

// The state a receive killed between a rename and its note leaves: the file it moved is
// known by its note alone, and goes; a name the rename did not take stays.
TEST_F(RecoveryTest, AFileMovedJustBeforeTheCutGoesAndAnotherProgramsFileStays) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  EMENVELOPE* listed = List("PETROV", EML_BOX_USER)[0];
  const std::string ours = DosTestDirs::Dos(inbox_ / "M000041.FIL");
  const std::string theirs = DosTestDirs::Dos(inbox_ / "M000042.FIL");
  fixtures::WriteFile(inbox_ / "M000041.FIL", "moved before the cut");
  fixtures::WriteFile(inbox_ / "M000042.FIL", "another program's");
  const std::string scratch = DosTestDirs::Dos(inbox_ / "U000009.TMP");
  for (const auto& [name, pending] : std::vector<std::pair<std::string, std::string>>{{"R000001.RCV", ours}, {"R000002.RCV", theirs}}) {
    const std::string source = scratch + (pending == ours ? "\\GONE.TXT" : "\\STILL.TXT");
    fixtures::WriteFile(local_ / name, "origin 1\nbox 0\ndelivering " + pending + "|" + source + "\n");
  }
  fs::create_directories(inbox_ / "U000009.TMP");
  fixtures::WriteFile(inbox_ / "U000009.TMP" / "STILL.TXT", "not moved");

  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed), 0);
  EXPECT_FALSE(fs::exists(inbox_ / "M000041.FIL"));
  EXPECT_EQ(ReadBytes(inbox_ / "M000042.FIL"), "another program's");
  EXPECT_TRUE(Notes().empty());
}

// Scratch directories of dead receives go, young or old; those of living ones, or just being
// made, stay.
TEST_F(RecoveryTest, ScratchDirectoriesNoLivingProcessOwnsAreRemoved) {
  auto scratch = [&](const char* name, bool owner_file, std::time_t mtime) {
    fixtures::MakeScratchDir(inbox_ / name, {{"LEFT.TXT", "left over"}, {"README", "unpacked, never moved"}},
                             owner_file ? "receiving.owner" : nullptr, mtime);
  };
  const std::time_t now = platform::clock().wall_time();
  scratch("U000501.TMP", true, now - 3600);   // its owner died
  scratch("U000502.TMP", true, now - 3600);   // its owner lives (held below)
  scratch("U000503.TMP", false, now - 3600);  // died before it had an owner file
  scratch("U000504.TMP", false, now);         // its owner is making it
  scratch("U000505.TMP", true, now);          // its owner died at once: no need to wait
  const std::string held_path = DosTestDirs::Dos(inbox_ / "U000502.TMP" / "receiving.owner");
  const int held = platform::sopen(held_path.c_str(), O_RDWR, SH_DENYRW);
  ASSERT_GE(held, 0);
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}));

  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), List("PETROV", EML_BOX_USER)[0]), 0);
  platform::close(held);

  ASSERT_EQ(ReceivedMessages().size(), 1u);
  EXPECT_EQ(ScratchDirs(),
            (std::vector<fs::path>{inbox_ / "U000502.TMP", inbox_ / "U000504.TMP"}));
}

}  // namespace
}  // namespace receiving_tests
