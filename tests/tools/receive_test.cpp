// ulmex receive and ulmex delete on one workstation of letters that ulmex send brought
// from the other, seen through ulmex list.
#include <map>
#include <set>
#include <sstream>

#include "platform/codepage.h"
#include "tool_fixture.h"
#include <nlohmann/json.hpp>

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

class ReceiveTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }

  // PETROV (ws2) writes to IVANOV (ws1).
  void SendToIvanov(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"send", "--to", "IVANOV.AAA"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolRun sent = Client(args, "ws2");
    ASSERT_EQ(sent.status, 0) << sent.err;
  }
  nlohmann::json Own(const std::string& ws = "ws1") {
    const ToolRun listed = Client({"list", "--json"}, ws);
    EXPECT_EQ(listed.status, 0) << listed.err;
    return nlohmann::json::parse(listed.out);
  }
  // The "  NAME  PATH" lines of ulmex receive: where each received file now lies.
  static std::multimap<std::string, fs::path> ReceivedFiles(const std::string& out) {
    std::multimap<std::string, fs::path> files;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("  ", 0) == 0) {
        std::istringstream fields(line);
        std::string name, path;
        fields >> name >> path;
        files.emplace(name, path);
      }
    return files;
  }
};

TEST_F(ReceiveTest, AListedLetterIsReceivedWithItsFilesIntoTheDirectory) {
  const fs::path report = root() / "report.doc";
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7 % 256);
  fixtures::WriteFile(report, bytes);
  SendToIvanov({"--subject", "Отчёт", "--text", "Строка\n", report.string()});
  const nlohmann::json listed = Own();
  ASSERT_EQ(listed.size(), 1u);
  const std::string entry = std::to_string(listed[0]["entryPosition"].get<int>());

  const fs::path inbox = root() / "in" / "box";  // made by the command
  const ToolRun run = Client({"receive", "--entry", entry, "--into", inbox.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("received ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("Отчёт"), std::string::npos) << run.out;
  const auto files = ReceivedFiles(run.out);
  ASSERT_EQ(files.size(), 2u) << run.out;
  ASSERT_EQ(files.count("REPORT.DOC"), 1u) << run.out;
  EXPECT_EQ(files.find("REPORT.DOC")->second.parent_path(), fs::canonical(inbox));
  EXPECT_EQ(fixtures::ReadFile(files.find("REPORT.DOC")->second), bytes);
  EXPECT_EQ(fixtures::ReadFile(files.find("QZMAIL.TXT")->second), platform::cp866("Строка\r\n"));
  EXPECT_EQ(std::distance(fs::directory_iterator(inbox), fs::directory_iterator()), 2);

  // Taken: gone from the box, and the local box lets go of its copy; the entry cannot be
  // taken twice.
  EXPECT_TRUE(Own().empty());
  EXPECT_TRUE(nlohmann::json::parse(Client({"list", "--box", "local-in", "--json"}).out).empty());
  const ToolRun again = Client({"receive", "--entry", entry, "--into", inbox.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("no envelope at entry"), std::string::npos) << again.err;
  const ToolRun check = Po({"check", po().string()});
  EXPECT_EQ(check.status, 0) << check.out;
}

TEST_F(ReceiveTest, AllTakesEveryLetterOfTheBox) {
  SendToIvanov({"--subject", "one", "--text", "first"});
  SendToIvanov({"--subject", "two", "--text", "second"});
  const fs::path inbox = root() / "inbox";
  const ToolRun run = Client({"receive", "--all", "--into", inbox.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::multiset<std::string> texts;
  for (const auto& [name, path] : ReceivedFiles(run.out)) texts.insert(fixtures::ReadFile(path));
  EXPECT_EQ(texts, (std::multiset<std::string>{"first", "second"}));
  EXPECT_TRUE(Own().empty());

  // An empty box is nothing to fail about.
  const ToolRun empty = Client({"receive", "--all", "--into", inbox.string()});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "");
}

// Names longer than 8 + 3 characters, and a receive directory with a blank in its path.
TEST_F(ReceiveTest, LongNamesArriveInADirectoryWithBlanks) {
  const fs::path folder = root() / "files";
  fs::create_directories(folder);
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>('a' + i % 13);
  fixtures::WriteFile(folder / "longfilename.txt", bytes);
  fixtures::WriteFile(folder / "data.json", bytes + "}");
  SendToIvanov({"--subject", "long", (folder / "longfilename.txt").string(), (folder / "data.json").string()});

  const fs::path inbox = root() / "in box";
  const ToolRun run = Client({"receive", "--all", "--into", inbox.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The path printed holds the blank: read the line's rest after the name.
  std::map<std::string, std::string> files;
  std::istringstream lines(run.out);
  for (std::string text; std::getline(lines, text);)
    if (text.rfind("  ", 0) == 0) {
      const size_t gap = text.find("  ", 2);
      files[text.substr(2, gap - 2)] = text.substr(gap + 2);
    }
  ASSERT_EQ(files.count("LONGFILE.TXT"), 1u) << run.out;
  ASSERT_EQ(files.count("DATA.JSO"), 1u) << run.out;
  EXPECT_EQ(fixtures::ReadFile(files["LONGFILE.TXT"]), bytes);
  EXPECT_EQ(fixtures::ReadFile(files["DATA.JSO"]), bytes + "}");
  EXPECT_TRUE(Own().empty());
}

// A letter whose file cannot be delivered is not received: the command says so and fails,
// and the letter stays in the box, to be received once the file can be.
TEST_F(ReceiveTest, ALetterThatCannotBeReceivedWholeStaysInTheBox) {
  SendToIvanov({"--subject", "kept", "--text", "the letter"});
  const fs::path stored = *fs::directory_iterator(mail() / "MAILFIL");
  const std::string bytes = fixtures::ReadFile(stored);
  fs::rename(stored, root() / "aside");
  const fs::path inbox = root() / "inbox";

  const ToolRun run = Client({"receive", "--all", "--into", inbox.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("could not receive"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("stays where it was"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("received"), std::string::npos) << run.out;
  EXPECT_EQ(Own().size(), 1u);
  EXPECT_TRUE(nlohmann::json::parse(Client({"list", "--box", "local-in", "--json"}).out).empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(inbox), fs::directory_iterator()), 0);

  fs::rename(root() / "aside", stored);
  const ToolRun again = Client({"receive", "--all", "--into", inbox.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(Own().empty());
  for (const auto& [name, path] : ReceivedFiles(again.out)) EXPECT_EQ(fixtures::ReadFile(path), "the letter");
}

TEST_F(ReceiveTest, DeleteRemovesAListedLetterForTheRecipient) {
  SendToIvanov({"--subject", "unwanted", "--text", "x"});
  const std::string entry = std::to_string(Own()[0]["entryPosition"].get<int>());
  const ToolRun run = Client({"delete", "--entry", entry});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("deleted " + entry + " ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("unwanted"), std::string::npos);
  EXPECT_TRUE(Own().empty());
  // The sender sees the deletion in the sent items (the letter, and its receipt).
  const nlohmann::json sent = nlohmann::json::parse(Client({"list", "--box", "sent", "--json"}, "ws2").out);
  ASSERT_FALSE(sent.empty());
  for (const auto& item : sent) EXPECT_EQ(item["recipients"][0]["state"], 6) << item;

  const ToolRun again = Client({"delete", "--entry", entry});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("no envelope at entry"), std::string::npos) << again.err;
}

TEST_F(ReceiveTest, BadLinesAreUsageErrorsAndTouchNothing) {
  SendToIvanov({"--subject", "kept", "--text", "x"});
  const std::string inbox = (root() / "inbox").string();
  const fs::path plain = root() / "plain.txt";
  fixtures::WriteFile(plain, "");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"receive", "--entry", "0"},                                      // no --into
           {"receive", "--into", inbox},                                     // neither --entry nor --all
           {"receive", "--entry", "0", "--all", "--into", inbox},            // both
           {"receive", "--entry", "first", "--into", inbox},
           {"receive", "--entry", "-13", "--into", inbox},
           {"receive", "--box", "attic", "--all", "--into", inbox},
           {"receive", "--all", "--into", plain.string()},                   // not a directory
           {"receive", "--all", "--into", inbox, "extra"},
           {"delete"},                                                       // no --entry
           {"delete", "--entry", "0x0"},
           {"delete", "--entry", "0", "--box", "attic"},
           {"delete", "--entry", "0", "--into", inbox}}) {
    const ToolRun run = Client(args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_FALSE(run.err.empty()) << testing::PrintToString(args);
  }
  EXPECT_EQ(Own().size(), 1u);
  for (const std::string command : {"receive", "delete"}) {
    const ToolRun help = Client({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: ulmex " + command, 0), 0u) << help.out;
  }
}

}  // namespace
}  // namespace tool_tests
