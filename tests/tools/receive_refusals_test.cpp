// What a sender's letter can do to the receiving user, and what the user is told: archives
// that unpack beyond their bound, control characters in what list and receive print, and
// the reasons a receive or a listing gives when it cannot do its work.
#include <nlohmann/json.hpp>

#include "fixtures/mailbox_writer.h"
#include "platform/codepage.h"
#include "tool_fixture.h"
#include "tool_launch.h"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

class ReceiveRefusalsTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }

  fs::path inbox() const { return root() / "inbox"; }

  // PETROV (ws2) sends IVANOV a letter with one file of this content; its entry position.
  std::string SendFile(const std::string& name, const std::string& content) {
    const fs::path file = root() / name;
    fixtures::WriteFile(file, content);
    const ToolRun sent = Client({"send", "--to", "IVANOV.AAA", "--subject", "files", file.string()}, "ws2");
    EXPECT_EQ(sent.status, 0) << sent.err;
    const nlohmann::json listed = nlohmann::json::parse(Client({"list", "--json"}).out);
    return listed.empty() ? "" : std::to_string(listed.back()["entryPosition"].get<int>());
  }

  // A letter to IVANOV written byte by byte; its entry position.
  std::string Craft(fixtures::RecordSpec letter) {
    letter.stamp = {5, 3, 126, 14, 7, 9};
    letter.sender_name = "PETROV";
    letter.sender_host = "AAA";
    letter.recipients = {{"IVANOV", "AAA", {}, 2}};
    const int32_t at = fixtures::AppendCentralRecord((mail() / "MAIL.BOX").string(), letter);
    return std::to_string(fixtures::AppendBoxEntry((mail() / "IVANOV.BOX").string(), {6, 6, letter.stamp, at, 2}));
  }

  // The single stored file of the newest letter in the post office.
  fs::path StoredFile() const {
    fs::path newest;
    for (const auto& entry : fs::directory_iterator(mail() / "MAILFIL"))
      if (newest.empty() || entry.path().filename() > newest.filename()) newest = entry.path();
    return newest;
  }

  bool Listed(const std::string& entry) {
    for (const auto& letter : nlohmann::json::parse(Client({"list", "--json"}).out))
      if (std::to_string(letter["entryPosition"].get<int>()) == entry) return true;
    return false;
  }

  // Everything in the receive directory (no file, no scratch directory, when refused).
  std::vector<std::string> InboxNames() const {
    std::vector<std::string> names;
    if (fs::exists(inbox()))
      for (const auto& entry : fs::directory_iterator(inbox())) names.push_back(entry.path().filename().string());
    return names;
  }
};

// A packed file that unpacks to more than ARCRATIO times the letter's size is refused with
// its reason, and nothing of it stays; within the bound the same letter arrives.
TEST_F(ReceiveRefusalsTest, AnArchiveBeyondItsBoundIsRefusedAndLeavesNothing) {
  const std::string content(300 * 1024, 'a');  // deflates to well below 1/2 of its size
  const std::string entry = SendFile("big.txt", content);
  ASSERT_FALSE(entry.empty());
  const fs::path ini = machine() / "c" / "QZWMAIL" / "qzwmail.ini";
  const std::string settings = fixtures::ReadFile(ini);
  fixtures::WriteFile(ini, settings + "\r\n[ArcParam]\r\nARCRATIO=2\r\n");

  const ToolRun refused = Client({"receive", "--entry", entry, "--into", inbox().string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("could not receive"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("its file BIG.TXT would unpack to more than 2 times the letter's size"), std::string::npos)
      << refused.err;
  EXPECT_EQ(InboxNames(), std::vector<std::string>{});
  EXPECT_TRUE(Listed(entry));

  fixtures::WriteFile(ini, settings);
  const ToolRun received = Client({"receive", "--entry", entry, "--into", inbox().string()});
  ASSERT_EQ(received.status, 0) << received.err;
  EXPECT_EQ(fixtures::ReadFile(inbox() / "BIG.TXT"), content);
}

// Each refusal names its cause in the line that says the letter was not received; the
// letter stays in the box.
TEST_F(ReceiveRefusalsTest, ARefusedReceiveSaysWhy) {
  const std::string packed = SendFile("report.txt", std::string(4000, 'r'));
  ASSERT_FALSE(packed.empty());
  const std::string archive = fixtures::ReadFile(StoredFile());

  // A packed file whose archive data is damaged.
  std::string damaged = archive;
  damaged[damaged.size() / 3] ^= 0x55;
  fixtures::WriteFile(StoredFile(), damaged);

  // A letter naming a stored file outside the stored files' directory, one whose stored
  // file is gone, and a packed file under a name that is a path.
  fixtures::RecordSpec outside;
  outside.subject = "outside";
  outside.files = {{"A", "TXT", "..\\..\\", 0, 1}};
  const std::string outside_entry = Craft(outside);
  fixtures::RecordSpec missing;
  missing.subject = "missing";
  missing.files = {{"GONE", "TXT", "000777", 0, 0}};
  const std::string missing_entry = Craft(missing);

  struct Case {
    std::string entry;
    const char* reason;
  };
  const Case cases[] = {
      {packed, "its file REPORT.TXT is damaged and cannot be unpacked"},
      {outside_entry, "cannot be written safely"},
      {missing_entry, "its file GONE.TXT is missing from the post office"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Client({"receive", "--entry", c.entry, "--into", inbox().string()});
    EXPECT_EQ(run.status, 1) << c.reason;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("CopyFile"), std::string::npos) << run.err;
    EXPECT_TRUE(Listed(c.entry)) << c.reason;
  }
  EXPECT_EQ(InboxNames(), std::vector<std::string>{});
}

// Two programs of the workstation receive one letter at once: one gets it, the other says
// that another program took it first (or that it is no longer there), never a raw copy error.
TEST_F(ReceiveRefusalsTest, ALetterAnotherProgramTookFirstIsSaidSo) {
  for (int round = 0; round < 3; ++round) {
    const std::string entry = SendFile("note" + std::to_string(round) + ".txt", std::string(3000, 'n'));
    ASSERT_FALSE(entry.empty());
    const Launch launch{.args = {"receive", "--entry", entry, "--into", inbox().string()}, .machine_root = machine()};
    StartedTool first("ulmex", launch);
    StartedTool second("ulmex", launch);
    const ToolRun runs[] = {first.Finish(), second.Finish()};
    int received = 0;
    for (const ToolRun& run : runs) {
      if (run.status == 0) {
        ++received;
        continue;
      }
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_TRUE(run.err.find("another program of this workstation received or deleted it first") != std::string::npos ||
                  run.err.find("no envelope at entry") != std::string::npos)
          << run.err;
      EXPECT_EQ(run.err.find("CopyFile"), std::string::npos) << run.err;
    }
    EXPECT_EQ(received, 1) << runs[0].err << runs[1].err;
  }
}

// The same for a delete that meets a receive of another program of the workstation.
TEST_F(ReceiveRefusalsTest, ADeleteOfALetterAnotherProgramTookFirstIsSaidSo) {
  for (int round = 0; round < 3; ++round) {
    const std::string entry = SendFile("gone" + std::to_string(round) + ".txt", "g");
    ASSERT_FALSE(entry.empty());
    StartedTool receive("ulmex", {.args = {"receive", "--entry", entry, "--into", inbox().string()}, .machine_root = machine()});
    StartedTool remove("ulmex", {.args = {"delete", "--entry", entry}, .machine_root = machine()});
    const ToolRun runs[] = {receive.Finish(), remove.Finish()};
    EXPECT_EQ((runs[0].status == 0) + (runs[1].status == 0), 1) << runs[0].err << runs[1].err;
    for (const ToolRun& run : runs) {
      if (run.status == 0) continue;
      EXPECT_TRUE(run.err.find("another program of this workstation received or deleted it first") != std::string::npos ||
                  run.err.find("no envelope at entry") != std::string::npos)
          << run.err;
    }
  }
}

// A subject or a name with ESC, BEL or a line break is printed escaped, so that no letter
// rewrites the terminal or forges a line of output; JSON carries the text as it is.
TEST_F(ReceiveRefusalsTest, ControlCharactersAreShownEscaped) {
  fixtures::RecordSpec letter;
  letter.subject = "\x1b[2Jboss\a\nreceived 0";
  const std::string entry = Craft(letter);

  const ToolRun listed = Client({"list"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.find('\x1b'), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\\e[2Jboss\\a\\nreceived 0"), std::string::npos) << listed.out;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << listed.out;
  const nlohmann::json json = nlohmann::json::parse(Client({"list", "--json"}).out);
  EXPECT_EQ(json.at(0)["subject"], "\x1b[2Jboss\a\nreceived 0");

  const ToolRun received = Client({"receive", "--entry", entry, "--into", inbox().string()});
  ASSERT_EQ(received.status, 0) << received.err;
  EXPECT_EQ(received.out.find('\x1b'), std::string::npos) << received.out;
  EXPECT_EQ(received.out.rfind("received ", 0), 0u) << received.out;
  EXPECT_EQ(received.out.find("\nreceived"), std::string::npos) << received.out;
}

TEST_F(ReceiveRefusalsTest, SendRefusesControlCharactersInWhatTheRecordCarries) {
  const fs::path plain = root() / "plain.txt";
  fixtures::WriteFile(plain, "x");
  const fs::path odd = root() / "odd\x1b.txt";
  fixtures::WriteFile(odd, "x");
  const std::vector<std::vector<std::string>> lines = {
      {"send", "--to", "IVANOV.AAA", "--subject", "boss\x1b]0;owned\a", plain.string()},
      {"send", "--to", "IVANOV.AAA", "--subject", "two\nlines", plain.string()},
      {"send", "--to", "IVANOV.AAA", "--subject", "file", odd.string()},
  };
  for (const auto& args : lines) {
    const ToolRun run = Client(args, "ws2");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("control character"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  }
  EXPECT_TRUE(nlohmann::json::parse(Client({"list", "--json"}).out).empty());
}

// An entry whose record cannot be read lists as damaged, and the listing says so.
TEST_F(ReceiveRefusalsTest, ADamagedRecordListsAsDamaged) {
  fixtures::RecordSpec letter;
  letter.subject = "fine";
  Craft(letter);
  const int32_t garbage = fixtures::AppendBytes((mail() / "MAIL.BOX").string(), std::vector<uint8_t>(60, 0x41));
  fixtures::AppendBoxEntry((mail() / "IVANOV.BOX").string(), {6, 6, {5, 3, 126, 14, 7, 9}, garbage, 2});

  const ToolRun listed = Client({"list"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.out.find("fine"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\n2  (damaged: the letter's record"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("1900"), std::string::npos) << listed.out;
  EXPECT_NE(listed.err.find("1 envelope(s) of the own box cannot be read"), std::string::npos) << listed.err;
}

}  // namespace
}  // namespace tool_tests
