// Workstations as separate processes on one post office: one sends, the others receive or
// delete, each with its own local mail directory and receive directory.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <utility>

#include "fixtures/receiving_fixture.h"

namespace receiving_tests {
namespace {

class WorkstationsTest : public ReceivingTest {
 protected:
  // Runs body as user `user` on a workstation of its own, in a child process; its exit
  // status (0 when body returned true).
  int OnWorkstation(const std::string& user, const std::function<bool()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
      local_ = dirs_.MailDir("local-" + user);
      inbox_ = dirs_.root() / ("inbox-" + user);
      fs::create_directories(inbox_);
      Configure(user);
      _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }
};

TEST_F(WorkstationsTest, ReceiveAndDeleteOnOtherWorkstationsWhileAnotherNodeWaits) {
  SendAs("IVANOV", Letter({"PETROV.AAA", "SIDOROV.AAA", "GATE.BBB"},
                          {SourceFile("REPORT.TXT", 600), SourceFile("NOTE.TXT", 50)}));
  const std::string report = Source("REPORT.TXT"), note = Source("NOTE.TXT");

  EXPECT_EQ(OnWorkstation("PETROV",
                          [&] {
                            const std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
                            if (listed.size() != 1 || EMLReceiveEnvelope(Receiver(), listed[0]) != 0) return false;
                            return ReceivedMessages().size() == 1 &&
                                   ReceivedMessages()[0].contents == std::vector<std::string>{report, note} &&
                                   FilesIn(inbox_).size() == 2;
                          }),
            0);
  EXPECT_EQ(OnWorkstation("SIDOROV",
                          [&] {
                            const std::vector<EMENVELOPE*> listed = List("SIDOROV", EML_BOX_USER);
                            return listed.size() == 1 &&
                                   EMLCHStatEnvelope(Receiver(), listed[0], EML_STATE_DELETE) == 0 &&
                                   StateMessages() == std::vector<uint8_t>{EML_STATUS_DELETED};
                          }),
            0);

  const envelopes::MailBox record = LastCentralRecord();
  EXPECT_EQ(record.recipients[0].state, EML_DELIVERY_RECEIVED);
  EXPECT_EQ(record.recipients[1].state, EML_DELIVERY_DELETED);
  EXPECT_EQ(record.recipients[2].state, EML_DELIVERY_NODE);
  EXPECT_EQ(record.kind, envelopes::kRecordWritten) << "GATE on node BBB is still pending";
  EXPECT_EQ(FilesIn(post_ / "MAILFIL").size(), 2u);
  const auto sender_box = ReadEntries(post_ / "IVANOV.BOX");
  ASSERT_EQ(sender_box.size(), 3u);  // the sent item and two receipts
  EXPECT_EQ(sender_box[1].kind, envelopes::kEntrySentItem);
  EXPECT_EQ(sender_box[2].kind, envelopes::kEntrySentItem);
}

TEST_F(WorkstationsTest, BroadcastIsReceivedOnTwoWorkstations) {
  WriteBytes(post_ / "MAILFIL" / "m000030.fil", "to all");
  fixtures::RecordSpec spec;
  spec.stamp = {3, 4, 96, 9, 0, 0};
  spec.sender_name = "IVANOV";
  spec.sender_host = "AAA";
  spec.subject = "all";
  spec.files = {{.name = "ALL", .extension = "TXT", .number = "000030"}};
  const int32_t at = fixtures::AppendCentralRecord((post_ / "MAIL.BOX").string(), spec);
  fixtures::AppendBoxEntry((post_ / "VSEM.BOX").string(), {.stamp = spec.stamp, .position = at});
  const std::string broadcast_box = ReadBytes(post_ / "VSEM.BOX");

  for (const std::string user : {"PETROV", "SIDOROV"}) {
    EXPECT_EQ(OnWorkstation(user,
                            [&] {
                              const std::vector<EMENVELOPE*> listed = List(user, EML_BOX_BROADCAST);
                              return listed.size() == 1 && EMLReceiveEnvelope(Receiver(), listed[0]) == 0 &&
                                     ReceivedMessages().size() == 1 &&
                                     ReceivedMessages()[0].contents == std::vector<std::string>{"to all"};
                            }),
              0)
        << user;
  }
  EXPECT_EQ(ReadBytes(post_ / "VSEM.BOX"), broadcast_box);
  EXPECT_EQ(FilesIn(post_ / "MAILFIL").size(), 1u);
}

// Two programs of one workstation receive the same listed letters at the same moment: each
// letter is received once, by one of them; the other's receive fails and leaves nothing behind
// (its delivered files and its local copy go again when the post office says the letter is
// taken already).
TEST_F(WorkstationsTest, TwoProgramsOfOneWorkstationReceiveEachLetterOnce) {
  constexpr int kLetters = 8;
  for (int i = 0; i < kLetters; ++i) SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}));
  const fs::path local = dirs_.MailDir("local-PETROV");
  const fs::path inbox = dirs_.root() / "inbox PETROV";
  fs::create_directories(inbox);

  int listed_pipe[2], go[2], counts[2];
  ASSERT_EQ(pipe(listed_pipe), 0);
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(counts), 0);
  std::vector<pid_t> programs;
  for (int program = 0; program < 2; ++program) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      local_ = local;
      inbox_ = inbox;
      Configure("PETROV");
      // Programs at once wait for each other's holds in real time, as the post office's
      // retries do: a clock that only moves when slept on would end those waits at once.
      platform::set_clock(nullptr);
      const std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
      char byte = 0;
      if (write(listed_pipe[1], &byte, 1) != 1) _exit(2);
      if (read(go[0], &byte, 1) != 0) _exit(2);  // the parent closes the pipe once both listed: go
      int received = 0;
      for (EMENVELOPE* envelope : listed) received += EMLReceiveEnvelope(Receiver(), envelope) == 0 ? 1 : 0;
      if (write(counts[1], &received, sizeof received) != sizeof received) _exit(3);
      _exit(listed.size() == kLetters && ReceivedMessages().size() == static_cast<size_t>(received) ? 0 : 1);
    }
    programs.push_back(pid);
  }
  // Both list before either receives: otherwise the first could take letters before the
  // second has seen them.
  close(listed_pipe[1]);
  for (char byte = 0; pid_t pid : programs) ASSERT_EQ(read(listed_pipe[0], &byte, 1), 1) << pid;
  close(listed_pipe[0]);
  close(go[0]);
  close(go[1]);
  close(counts[1]);
  int total = 0;
  for (pid_t pid : programs) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int received = 0;
    if (read(counts[0], &received, sizeof received) == sizeof received) total += received;
  }
  close(counts[0]);

  EXPECT_EQ(total, kLetters);
  EXPECT_EQ(FilesIn(inbox).size(), static_cast<size_t>(kLetters));
  for (const envelopes::UserBox& entry : ReadEntries(local / "LOCAL.BOX"))
    EXPECT_EQ(entry.marker, 'D') << "a received letter left in the local box would come again";
  EXPECT_TRUE(FilesIn(local / "MAILFIL").empty());
  for (const envelopes::UserBox& entry : ReadEntries(post_ / "PETROV.BOX")) EXPECT_EQ(entry.status, EML_STATUS_RECEIVED);
  std::string left;
  for (const fs::path& file : FilesIn(post_ / "MAILFIL")) left += " " + file.filename().string();
  for (const envelopes::MailBox& record : ReadAllRecords(post_ / "MAIL.BOX")) {
    left += " kind" + std::to_string(record.kind) + ":";
    for (const auto& to : record.recipients) left += std::to_string(to.state);
  }
  EXPECT_TRUE(FilesIn(post_ / "MAILFIL").empty()) << "every letter was completed:" << left;
}

// Two workstations receive their letters at the same moment into one shared directory:
// every file arrives under a name of its own, none written over by the other.
TEST_F(WorkstationsTest, ReceivingAtOnceIntoOneDirectoryOverwritesNothing) {
  constexpr int kLetters = 12;
  std::multiset<std::string> expected;
  const fs::path src = dirs_.MailDir("src");
  for (const std::string user : {"PETROV", "SIDOROV"})
    for (int i = 0; i < kLetters; ++i) {
      std::vector<std::string> files;
      for (const auto& [name, size] : {std::pair<std::string, int>{"packed.txt", 900}, {"plain.txt", 40}}) {
        std::string bytes = user + " " + std::to_string(i) + " " + name + " ";
        while (bytes.size() < static_cast<size_t>(size)) bytes += static_cast<char>('a' + bytes.size() % 3);
        WriteBytes(src / name, bytes);
        expected.insert(bytes);
        files.push_back(DosTestDirs::Dos(src / name));
      }
      SendAs("IVANOV", Letter({user + ".AAA"}, files));
    }
  const fs::path shared = dirs_.root() / "shared inbox";
  fs::create_directories(shared);

  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (const std::string user : {"PETROV", "SIDOROV"}) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      local_ = dirs_.MailDir("local-" + user);
      inbox_ = shared;
      Configure(user);
      // Programs at once wait for each other's holds in real time, as the post office's
      // retries do: a clock that only moves when slept on would end those waits at once.
      platform::set_clock(nullptr);
      const std::vector<EMENVELOPE*> listed = List(user, EML_BOX_USER);
      char byte = 0;
      if (read(go[0], &byte, 1) != 0) _exit(2);  // the parent closes the pipe: go
      bool all = listed.size() == kLetters;
      for (EMENVELOPE* envelope : listed) all = EMLReceiveEnvelope(Receiver(), envelope) == 0 && all;
      _exit(all && ReceivedMessages().size() == kLetters ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::multiset<std::string> arrived;
  for (const fs::path& file : FilesIn(shared)) arrived.insert(ReadBytes(file));
  EXPECT_EQ(arrived, expected);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(shared)) ++entries;
  EXPECT_EQ(entries, expected.size()) << "no scratch directory is left";
}

}  // namespace
}  // namespace receiving_tests
