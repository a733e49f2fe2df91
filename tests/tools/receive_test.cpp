// ulmex receive and ulmex delete on one workstation of letters that ulmex send brought
// from the other, seen through ulmex list.
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "fixtures/mailbox_writer.h"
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
  // The "  NAME  PATH  (NOTE)" lines of ulmex receive: where each received file now lies.
  // Fields are apart by two blanks; names and paths may hold one.
  static std::multimap<std::string, fs::path> ReceivedFiles(const std::string& out) {
    std::multimap<std::string, fs::path> files;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("  ", 0) == 0) {
        const size_t gap = line.find("  ", 2);
        const size_t note = line.find("  (", gap + 2);
        files.emplace(line.substr(2, gap - 2), line.substr(gap + 2, note == std::string::npos ? note : note - gap - 2));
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
  // The letter's text in UTF-8 with the host's line ends.
  EXPECT_EQ(fixtures::ReadFile(files.find("QZMAIL.TXT")->second), "Строка\n");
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
  std::map<std::string, fs::path> files;
  for (const auto& [name, path] : ReceivedFiles(run.out)) files[name] = path;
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

// Cyrillic names, subject and text sent from a host with UTF-8 names come back readable:
// the names as the post office holds them (8.3, in Cyrillic), the text in UTF-8.
TEST_F(ReceiveTest, CyrillicNamesSubjectAndTextComeBackReadable) {
  const fs::path dir = root() / "мои файлы";
  fixtures::WriteFile(dir / "Отчёт за май.txt", "отчёт");
  fixtures::WriteFile(dir / "日本.txt", "japan");
  SendToIvanov({"--subject", "Привет — тема «Ёж» №5", "--text", "Строка 1\nСтрока 2\n", (dir / "Отчёт за май.txt").string(),
                (dir / "日本.txt").string()});

  const fs::path inbox = root() / "Входящие письма";
  const ToolRun run = Client({"receive", "--all", "--into", inbox.string(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json letters = nlohmann::json::parse(run.out);
  ASSERT_EQ(letters.size(), 1u);
  const nlohmann::json& letter = letters[0];
  EXPECT_EQ(letter["subject"], "Привет - тема \"Ёж\" №5");
  EXPECT_EQ(letter["status"], 7);
  EXPECT_EQ(letter["status_name"], "received");
  // The text is named after the letter (the quotes are no part of a safe name).
  const std::string text_name = letter["stamp"].get<std::string>().substr(0, 10) + " PETROV.AAA Привет - тема _Ёж_ №5.txt";
  struct Expected {
    const char* name;
    std::string placed;
    const char* content;
    bool converted;
  } expected[] = {{"QZMAIL.TXT", text_name, "Строка 1\nСтрока 2\n", true},
                  {"Отчёт за.TXT", "Отчёт за.TXT", "отчёт", false},
                  {"__.TXT", "__.TXT", "japan", false}};
  ASSERT_EQ(letter["files"].size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const nlohmann::json& file = letter["files"][i];
    EXPECT_EQ(file["name"], expected[i].name);
    EXPECT_EQ(file["file"], (fs::canonical(inbox) / expected[i].placed).string());
    EXPECT_EQ(fixtures::ReadFile(fs::path(file["file"].get<std::string>())), expected[i].content) << expected[i].name;
    EXPECT_EQ(file["converted"], expected[i].converted);
    // Delivered as M??????.FIL, which went once the file had its own name.
    EXPECT_EQ(fs::path(file["delivered"].get<std::string>()).parent_path(), fs::canonical(inbox));
    EXPECT_FALSE(fs::exists(file["delivered"].get<std::string>()));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(inbox), fs::directory_iterator()), 3);
}

// --raw leaves the files as the library delivers them.
TEST_F(ReceiveTest, RawKeepsTheLibrarysDelivery) {
  SendToIvanov({"--subject", "raw", "--text", "Строка\n"});
  const fs::path inbox = root() / "inbox";
  const ToolRun run = Client({"receive", "--all", "--raw", "--into", inbox.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto files = ReceivedFiles(run.out);
  ASSERT_EQ(files.size(), 1u) << run.out;
  EXPECT_EQ(files.begin()->first, "QZMAIL.TXT");
  const fs::path delivered = files.begin()->second;
  EXPECT_EQ(delivered.filename().string().size(), 11u) << delivered;
  EXPECT_EQ(delivered.filename().string().rfind("M", 0), 0u) << delivered;
  EXPECT_EQ(fixtures::ReadFile(delivered), platform::cp866("Строка\r\n"));
}

// A name that is taken, in any letter case, is never replaced: the file gets a number.
TEST_F(ReceiveTest, TakenNamesAreNumberedAndNothingIsReplaced) {
  const fs::path report = root() / "report.doc";
  fixtures::WriteFile(report, "report");
  SendToIvanov({"--subject", "one", "--text", "first", report.string()});
  SendToIvanov({"--subject", "two", "--text", "second", report.string()});
  const fs::path inbox = root() / "inbox";
  fixtures::WriteFile(inbox / "REPORT.DOC", "mine");
  fixtures::WriteFile(inbox / "qzmail.txt", "mine too");

  const ToolRun run = Client({"receive", "--all", "--into", inbox.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::directory_iterator(inbox)) found[entry.path().filename().string()] = fixtures::ReadFile(entry.path());
  // The texts are named after their letters; the taken qzmail.txt is no concern of theirs.
  std::set<std::string> texts;
  for (const auto& [name, text] : found)
    if (name.size() > 4 && name.substr(name.size() - 4) == ".txt" && name != "qzmail.txt") texts.insert(text);
  EXPECT_EQ(texts, (std::set<std::string>{"first", "second"}));
  EXPECT_EQ(found["REPORT.DOC"], "mine");
  EXPECT_EQ(found["qzmail.txt"], "mine too");
  EXPECT_EQ(found["REPORT (2).DOC"], "report");
  EXPECT_EQ(found["REPORT (3).DOC"], "report");
  EXPECT_EQ(found.size(), 6u);
}

// A record may name its files anything (another program wrote it): no name leads out of
// the receive directory, and none is a DOS wildcard or a control character.
TEST_F(ReceiveTest, NamesFromTheRecordStayInTheReceiveDirectory) {
  fixtures::RecordSpec letter;
  letter.stamp = {5, 3, 126, 14, 7, 9};
  letter.sender_name = "PETROV";
  letter.sender_host = "AAA";
  letter.subject = "names";
  letter.files = {{"..", "", "000031"}, {"..\\EVIL", "TXT", "000032"}, {"C:EVIL", "BAT", "000033"},
                  {"A/B", "TXT", "000034"}, {"Q*?\x01", "TXT", "000035"}, {"", "", "000036"}};
  letter.recipients = {{"IVANOV", "AAA", {}, 2}};
  for (const auto& file : letter.files) fixtures::WriteFile(mail() / "MAILFIL" / ("m" + file.number + ".fil"), file.number);
  const int32_t at = fixtures::AppendCentralRecord((mail() / "MAIL.BOX").string(), letter);
  fixtures::AppendBoxEntry((mail() / "IVANOV.BOX").string(), {6, 6, letter.stamp, at, 2});

  const fs::path inbox = root() / "deep" / "inbox";
  const ToolRun run = Client({"receive", "--all", "--into", inbox.string(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> contents;
  for (const auto& entry : fs::directory_iterator(inbox)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find_first_of("\\/:*?\x01"), std::string::npos) << name;
    EXPECT_NE(name, "..");
    contents.insert(fixtures::ReadFile(entry.path()));
  }
  EXPECT_EQ(contents, (std::set<std::string>{"000031", "000032", "000033", "000034", "000035", "000036"}));
  // Nothing beside the receive directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(root() / "deep"), fs::directory_iterator()), 1);
}

// Two workstations receive into one directory at once, their letters carrying the same
// names: every file arrives under a name of its own.
TEST_F(ReceiveTest, ProgramsReceivingIntoOneDirectoryAtOnceKeepEveryFile) {
  constexpr int kLetters = 3;
  const fs::path same = root() / "same.txt";
  fixtures::WriteFile(same, "same");
  for (int i = 0; i < kLetters; ++i) {
    SendToIvanov({"--subject", "to ivanov", "--text", "ivanov " + std::to_string(i), same.string()});
    const ToolRun sent = Client({"send", "--to", "PETROV.AAA", "--subject", "to petrov", "--text",
                                 "petrov " + std::to_string(i), same.string()});
    ASSERT_EQ(sent.status, 0) << sent.err;
  }
  const fs::path inbox = root() / "shared inbox";
  fs::create_directories(inbox);
  ToolRun runs[2];
  std::thread ivanov([&] { runs[0] = Client({"receive", "--all", "--into", inbox.string()}, "ws1"); });
  std::thread petrov([&] { runs[1] = Client({"receive", "--all", "--into", inbox.string()}, "ws2"); });
  ivanov.join();
  petrov.join();
  for (const ToolRun& run : runs) ASSERT_EQ(run.status, 0) << run.err;

  std::multiset<std::string> contents;
  for (const auto& entry : fs::directory_iterator(inbox)) contents.insert(fixtures::ReadFile(entry.path()));
  std::multiset<std::string> expected;
  for (int i = 0; i < kLetters; ++i)
    expected.insert({"ivanov " + std::to_string(i), "petrov " + std::to_string(i), "same", "same"});
  EXPECT_EQ(contents, expected);
}

// A file that cannot take a name after the receive (here: every name it may take is held,
// one by a link that leads nowhere) is not lost: it stays as delivered, and the command
// says where.
TEST_F(ReceiveTest, AFileThatCannotBeMovedStaysAsDeliveredAndIsNamed) {
  SendToIvanov({"--subject", "kept", "--text", "Строка\n"});
  const fs::path inbox = root() / "inbox";
  // The letter's text takes the letter's name.
  const std::string name = Own()[0]["stamp"].get<std::string>().substr(0, 10) + " PETROV.AAA kept";
  fixtures::WriteFile(inbox / (name + ".txt"), "mine");
  fs::create_symlink(root() / "nowhere", inbox / (name + " (2).txt"));
  for (int n = 3; n <= 9999; ++n) fixtures::WriteFile(inbox / (name + " (" + std::to_string(n) + ").txt"), "");

  const ToolRun run = Client({"receive", "--all", "--into", inbox.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is taken"), std::string::npos) << run.err;
  std::vector<fs::path> delivered;
  for (const auto& entry : fs::directory_iterator(inbox))
    if (entry.path().filename().string().rfind(name, 0) != 0) delivered.push_back(entry.path());
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_NE(run.err.find(delivered[0].string()), std::string::npos) << run.err;
  EXPECT_EQ(fixtures::ReadFile(delivered[0]), platform::cp866("Строка\r\n"));
  EXPECT_EQ(fixtures::ReadFile(inbox / (name + ".txt")), "mine");
  EXPECT_FALSE(fs::exists(root() / "nowhere"));
  EXPECT_TRUE(Own().empty());  // received all the same
}

TEST_F(ReceiveTest, DeleteRemovesAListedLetterForTheRecipient) {
  SendToIvanov({"--subject", "unwanted", "--text", "x"});
  const std::string entry = std::to_string(Own()[0]["entryPosition"].get<int>());
  const ToolRun run = Client({"delete", "--entry", entry});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("deleted 1  ", 0), 0u) << run.out;  // the number list gave it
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
