// Several workstations (processes) on one post office at the same time.
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "fixtures/compressed_clock.h"
#include "fixtures/sending_fixture.h"

namespace sending_tests {
namespace {

// Runs body in a child process; its exit status (0 when body returned true).
pid_t Fork(const std::function<bool()>& body) {
  // In the child, _exit ends the process without exit handlers or stdio flushing, so the child
  // never goes back into the test runner; only the parent gets the pid back.
  const pid_t pid = fork();
  if (pid == 0) _exit(body() ? 0 : 1);
  return pid;
}

// Blocks until the child ends and returns its exit code; 100 stands for any abnormal end, such as
// a signal, so a crashed child can never pass as 0.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Four processes each send 6 letters to three addresses at the same time; afterwards the shared
// post office must hold 4 × 6 = 24 whole records with unique stamps, 48 unique stored-file
// numbers, and box entries that all point at real records.
TEST_F(SendingTest, ConcurrentWorkstationsKeepEveryRecordWholeAndEveryNumberUnique) {
  constexpr int kWorkstations = 4;
  constexpr int kLetters = 6;
  const std::vector<std::string> senders = {"W0", "W1", "W2", "W3"};
  std::vector<pid_t> children;
  for (int w = 0; w < kWorkstations; ++w) {
    // w is captured by value; after fork each child works on its own copy of memory, so setting
    // local_ and Configure affect only that child.
    children.push_back(Fork([&, w] {
      CompressedClock clock;
      platform::ScopedClock guard(clock);
      // Each workstation gets its own local directory, so the post office is the only thing the
      // processes share.
      local_ = dirs_.MailDir("local" + std::to_string(w));
      Configure(senders[w]);
      const uint16_t session = Session(1);
      const std::string file = SourceFile("w" + std::to_string(w) + ".txt", 700);
      for (int i = 0; i < kLetters; ++i) {
        EMENVELOPE* letter = Letter({"PETROV.AAA", "IVANOV.AAA", "GATE.BBB"}, {file, file});
        const uint16_t result = EMLSendEnvelope(session, letter);
        envelope_records::FreeEnvelope(letter);
        // The first failed send makes the child exit with 1, and the parent's check on the wait
        // reports it.
        if (result != 0) return false;
      }
      return true;
    }));
  }
  // All children are waited for before MAIL.BOX is read, so every write has finished.
  for (pid_t child : children) EXPECT_EQ(Wait(child), 0);

  const std::vector<envelopes::MailBox> records = ReadAllRecords(post_ / "MAIL.BOX");
  ASSERT_EQ(records.size(), static_cast<size_t>(kWorkstations * kLetters));
  std::map<int32_t, const envelopes::MailBox*> by_position;
  std::set<envelopes::RecordStamp> stamps;
  std::set<std::string> numbers;
  for (const envelopes::MailBox& record : records) {
    // Records are keyed by their position, which box entries store; the pointers stay valid
    // because records is not changed after this loop.
    by_position[record.position] = &record;
    stamps.insert(record.stamp);
    for (const envelopes::FileItem& file : record.files) {
      // The number field is read with an explicit length of 6 instead of up to a terminator.
      numbers.insert(std::string(file.number, 6));
      EXPECT_TRUE(fs::exists(post_ / "MAILFIL" / ("m" + std::string(file.number, 6) + ".fil")));
    }
  }
  EXPECT_EQ(stamps.size(), records.size()) << "stamps are unique in the post office";
  // Each letter attaches the same file twice, so 24 records must give 48 distinct numbers; the
  // same source attached twice still gets two numbers.
  EXPECT_EQ(numbers.size(), records.size() * 2) << "stored-file numbers are unique";
  for (const char* box : {"PETROV.BOX", "IVANOV.BOX", "BBB.BOX"}) {
    const std::vector<envelopes::UserBox> entries = ReadEntries(post_ / box);
    // GATE.BBB goes to the node box BBB.BOX, so BBB.BOX also gets one entry per record.
    EXPECT_EQ(entries.size(), records.size()) << box;
    for (const envelopes::UserBox& entry : entries) {
      const auto found = by_position.find(entry.position);
      ASSERT_NE(found, by_position.end()) << box << " entry points into a record";
      EXPECT_EQ(found->second->stamp, entry.stamp);
    }
  }
  // Each sender's own box holds one sent item per letter, 6 each.
  for (const std::string& sender : senders)
    EXPECT_EQ(ReadEntries(post_ / (sender + ".BOX")).size(), static_cast<size_t>(kLetters)) << "sent items";
}

TEST_F(SendingTest, AnotherProcessListsWhatAWorkstationSent) {
  // The source file is made in the parent before fork, so the child attaches a file at the same
  // path.
  const std::string file = SourceFile("memo.txt", 900);
  const pid_t sender = Fork([&] {
    CompressedClock clock;
    platform::ScopedClock guard(clock);
    local_ = dirs_.MailDir("sender-local");
    Configure("SIDOROV");
    EMENVELOPE* letter = Letter({"PETROV.AAA", "FAR.CCC"}, {file});
    const uint16_t result = EMLSendEnvelope(Session(1), letter);
    envelope_records::FreeEnvelope(letter);
    return result == 0;
  });
  // The parent learns what the child sent only by reading files, since memory is not shared;
  // local_ here is still the parent's own.
  ASSERT_EQ(Wait(sender), 0);

  Configure("PETROV");
  ASSERT_EQ(EMLGetEnvelopeHeader(Session(1), EML_BOX_USER, 1), 0);
  ASSERT_EQ(ListedEnvelopes().size(), 1u);
  const EMENVELOPE* listed = ListedEnvelopes()[0];
  EXPECT_STREQ(listed->sender.address, "SIDOROV.AAA");
  EXPECT_STREQ(listed->subject, "Hello");
  ASSERT_EQ(listed->files->count, 1);
  // The name is compared without case, so only its spelling matters.
  EXPECT_STRCASEEQ(listed->files->items[0]->name, "MEMO.TXT");
  // Masking the flags with EML_FILE_PACKED checks only that flag and ignores the other bits.
  EXPECT_EQ(listed->files->items[0]->flags & EML_FILE_PACKED, EML_FILE_PACKED);
  EXPECT_EQ(listed->files->items[0]->mark, 'S');
  EXPECT_TRUE(fs::exists(post_ / "MAILFIL" / listed->files->items[0]->storedFile));
  EXPECT_EQ(ReadEntries(post_ / "BBB.BOX").size(), 1u);
}

}  // namespace
}  // namespace sending_tests
