// Two workstations finishing the same letters at the same moment: whatever they do, exactly
// the last of them completes each record and its stored files go.
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/compressed_clock.h"
#include "fixtures/receiving_fixture.h"

namespace boxes_tests {
namespace {

using namespace receiving_tests;

// What each workstation does with every letter it listed: receive it, or change its state to
// deleted.
enum class Finish { kReceive, kDelete };

class CompletionRace : public ReceivingTest {
 protected:
  // Each user on a workstation of its own, all started together on every letter of its box.
  void FinishTogether(const std::vector<std::pair<std::string, Finish>>& users) {
    // The pipe is a start barrier: a child's read returns 0 only once every copy of the write end
    // is closed, so all children are released together when the parent closes its last one.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (const auto& [user, finish] : users) {
      const pid_t pid = fork();
      if (pid == 0) {
        // Each child drops its inherited write end; if it kept it, its own read would never see
        // end of file.
        close(start[1]);
        CompressedClock clock;
        platform::ScopedClock guard(clock);
        // Every child gets its own local directory and inbox, so the workstations share only the
        // post office.
        local_ = dirs_.MailDir("local-" + user);
        inbox_ = dirs_.root() / ("inbox-" + user);
        fs::create_directories(inbox_);
        // Listing happens before the barrier, so the race covers only the finishing calls.
        const std::vector<EMENVELOPE*> listed = List(user, EML_BOX_USER);
        char go;
        if (read(start[0], &go, 1) != 0) _exit(2);  // every workstation waits for the start
        // An empty listing counts as a failure. The && below stops finishing letters after the
        // first call that does not return 0.
        bool ok = !listed.empty();
        for (EMENVELOPE* envelope : listed)
          ok = ok && (finish == Finish::kReceive ? EMLReceiveEnvelope(Receiver(), envelope)
                                                 : EMLCHStatEnvelope(Receiver(), envelope, EML_STATE_DELETE)) == 0;
        _exit(ok ? 0 : 1);
      }
      children.push_back(pid);
    }
    close(start[0]);
    close(start[1]);  // go
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      // Exit 1 means a finishing call failed and exit 2 means the barrier was broken; only exit 0
      // passes.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
};

TEST_F(CompletionRace, LastOfTwoWorkstationsCompletesEveryRecord) {
  constexpr int kLetters = 8;
  struct Case {
    Finish petrov, sidorov;
    // A kind of 0 accepts either completed kind, as in the mixed receive-and-delete case.
    uint8_t kind;
  };
  for (const Case& c : {Case{Finish::kReceive, Finish::kReceive, envelopes::kRecordDone},
                        Case{Finish::kReceive, Finish::kDelete, 0}, Case{Finish::kDelete, Finish::kDelete, envelopes::kRecordClosed}}) {
    // Each case starts from empty box files, so the counts below cover only this case's letters.
    for (const char* box : {"MAIL.BOX", "PETROV.BOX", "SIDOROV.BOX", "IVANOV.BOX"}) fixtures::CreateEmptyFile(post_ / box);
    for (int i = 0; i < kLetters; ++i)
      SendAs("IVANOV", Letter({"PETROV.AAA", "SIDOROV.AAA"}, {SourceFile("NOTE.TXT", 300)}));
    FinishTogether({{"PETROV", c.petrov}, {"SIDOROV", c.sidorov}});

    const std::vector<envelopes::MailBox> records = ReadAllRecords(post_ / "MAIL.BOX");
    ASSERT_EQ(records.size(), static_cast<size_t>(kLetters));
    for (const envelopes::MailBox& record : records) {
      if (c.kind != 0) {
        EXPECT_EQ(record.kind, c.kind);
      }
      EXPECT_TRUE(record.kind == envelopes::kRecordDone || record.kind == envelopes::kRecordClosed)
          << "record at " << record.position << " of kind " << int(record.kind) << " waits for nobody";
    }
    EXPECT_TRUE(FilesIn(post_ / "MAILFIL").empty());
    // Each letter leaves one sent item and one receipt per recipient: 8 letters × 3 = 24 entries.
    EXPECT_EQ(ReadEntries(post_ / "IVANOV.BOX").size(), static_cast<size_t>(kLetters * 3)) << "sent items and receipts";
  }
}

}  // namespace
}  // namespace boxes_tests
