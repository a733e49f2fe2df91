// ulmex show: a letter's header, text and files read without receiving it; --save keeps
// copies of its files.
#include <thread>

#include "fixtures/held_file.h"
#include "fixtures/mailbox_writer.h"
#include "platform/codepage.h"
#include "tool_fixture.h"
#include <nlohmann/json.hpp>

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

class ShowTest : public ToolTest {
 protected:
  void SetUp() override {
    StandardPostOffice();
    for (int i = 0; i < 4000; ++i) big_ += "строка " + std::to_string(i % 10) + "\n";
    fixtures::WriteFile(root() / "big.txt", big_);
    fixtures::WriteFile(root() / "small.bin", std::string("\0\1\2", 3));
    const ToolRun sent = Client({"send", "--to", "IVANOV.AAA", "--subject", "Квартальный отчёт", "--text",
                                 "Добрый день!\nОтчёт во вложении.\n", (root() / "big.txt").string(),
                                 (root() / "small.bin").string()},
                                "ws2");
    ASSERT_EQ(sent.status, 0) << sent.err;
  }
  // Every file of the post office and of IVANOV's local box, with its bytes.
  std::map<fs::path, std::string> Files() {
    std::map<fs::path, std::string> files;
    for (const fs::path& dir : {po(), root() / "local1"})
      for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() != ".LOC") files[entry.path()] = fixtures::ReadFile(entry.path());
    return files;
  }
  std::string big_;
};

TEST_F(ShowTest, ShowsTheLetterAndLeavesEverythingAsItWas) {
  const nlohmann::json listed = nlohmann::json::parse(Client({"list", "--json"}).out);
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_TRUE(listed[0]["files"][1]["packed"].get<bool>());  // the unpacking is part of the test
  const auto before = Files();

  const ToolRun run = Client({"show", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("From:     PETROV.AAA\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Subject:  Квартальный отчёт\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("File:     BIG.TXT  " + std::to_string(big_.size()) + " bytes\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("File:     SMALL.BIN  3 bytes\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n\nДобрый день!\nОтчёт во вложении.\n"), std::string::npos) << run.out;

  const ToolRun json = Client({"show", "--position", std::to_string(listed[0]["entryPosition"].get<int>()), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json shown = nlohmann::json::parse(json.out);
  EXPECT_EQ(shown["number"], 1);
  EXPECT_EQ(shown["text"], "Добрый день!\nОтчёт во вложении.\n");
  EXPECT_EQ(shown["senderName"], "PETROV.AAA");
  EXPECT_EQ(shown["envelope"]["subject"], "Квартальный отчёт");
  ASSERT_EQ(shown["files"].size(), 3u);
  EXPECT_EQ(shown["files"][0]["letterText"], true);
  EXPECT_EQ(shown["files"][1]["size"], big_.size());
  EXPECT_EQ(shown["files"][2]["saved"], nullptr);

  // Read, not received: every file as it was, the letter still new.
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(nlohmann::json::parse(Client({"list", "--json"}).out), listed);
}

TEST_F(ShowTest, SaveKeepsCopiesUnderTheLettersNames) {
  ASSERT_EQ(Client({"address", "add", "individual", "--description", "Петров Павел", "--name", "PETROV", "--host", "AAA"}).status, 0);
  const fs::path saved = root() / "saved copies";
  const std::string stamp = nlohmann::json::parse(Client({"list", "--json"}).out)[0]["stamp"];
  const std::string text_name = stamp.substr(0, 10) + " Петров Павел Квартальный отчёт.txt";
  fixtures::WriteFile(saved / "BIG.TXT", "mine");

  const ToolRun run = Client({"show", "1", "--save", saved.string(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json shown = nlohmann::json::parse(run.out);
  EXPECT_EQ(shown["senderName"], "Петров Павел");
  EXPECT_EQ(shown["files"][0]["saved"], (fs::canonical(saved) / text_name).string());
  EXPECT_EQ(fixtures::ReadFile(saved / text_name), "Добрый день!\nОтчёт во вложении.\n");
  EXPECT_EQ(fixtures::ReadFile(saved / "BIG.TXT"), "mine");
  EXPECT_EQ(fixtures::ReadFile(saved / "BIG (2).TXT"), big_);
  EXPECT_EQ(fixtures::ReadFile(saved / "SMALL.BIN"), std::string("\0\1\2", 3));
  EXPECT_EQ(std::distance(fs::directory_iterator(saved), fs::directory_iterator()), 4);  // no scratch left
  EXPECT_EQ(nlohmann::json::parse(Client({"list", "--json"}).out).size(), 1u);
}

// The sender's own copies read the same way: the sent item from the post office, a letter
// waiting in the local box from the local files.
TEST_F(ShowTest, SentAndWaitingLettersAreShownToo) {
  const ToolRun sent = Client({"show", "--box", "sent", "1", "--json"}, "ws2");
  ASSERT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(nlohmann::json::parse(sent.out)["files"][1]["size"], big_.size());
  {
    fixtures::WriteFile(mail() / "PETROV.LOC", "");
    const fixtures::HeldFile elsewhere(mail() / "PETROV.LOC", "r+b", SH_DENYRW);
    ASSERT_TRUE(elsewhere.held());
    ASSERT_EQ(Client({"send", "--to", "IVANOV.AAA", "--subject", "позже", "--text", "ждёт"}, "ws2").status, 3);
  }
  ASSERT_EQ(Client({"list", "--box", "local-out"}, "ws2").status, 0);
  // The delivered letter's local copy was dropped: the waiting one is the first there.
  const ToolRun waiting = Client({"show", "--box", "local-out", "1"}, "ws2");
  ASSERT_EQ(waiting.status, 0) << waiting.err;
  EXPECT_NE(waiting.out.find("Number:   1  (waiting)\n"), std::string::npos) << waiting.out;
  EXPECT_NE(waiting.out.find("\n\nждёт\n"), std::string::npos) << waiting.out;
  // Still waiting, and still sent later.
  ASSERT_EQ(Client({"send", "--pending"}, "ws2").status, 0);
  EXPECT_EQ(nlohmann::json::parse(Client({"list", "--json"}).out).size(), 2u);
}

// Letters shown while another program of the workstation receives them: each look shows a
// letter whole, with its own text, or says it could not.
TEST_F(ShowTest, LettersShownWhileTheyAreReceived) {
  constexpr int kLetters = 4;
  for (int i = 1; i <= kLetters; ++i)
    ASSERT_EQ(Client({"send", "--to", "IVANOV.AAA", "--subject", "n" + std::to_string(i), "--text",
                      "text " + std::to_string(i)}, "ws2").status, 0);
  ASSERT_EQ(Client({"list"}).status, 0);
  std::vector<ToolRun> looks;
  std::thread receiver([&] { EXPECT_EQ(Client({"receive", "--all", "--into", (root() / "in").string()}).status, 0); });
  for (int round = 0; round < 2; ++round)
    for (int n = 2; n <= kLetters + 1; ++n) looks.push_back(Client({"show", std::to_string(n), "--json"}));
  receiver.join();
  for (const ToolRun& look : looks) {
    if (look.status != 0) {
      EXPECT_EQ(look.status, 1) << look.err;
      EXPECT_EQ(look.out, "");
      continue;
    }
    const nlohmann::json shown = nlohmann::json::parse(look.out);
    const std::string subject = shown["envelope"]["subject"];
    EXPECT_EQ(shown["text"], "text " + subject.substr(1)) << look.out;
  }
}

// A stored file gone from the post office: nothing is shown as if it were whole, nothing is
// left in the save directory. Control characters of a record reach the terminal escaped.
TEST_F(ShowTest, AMissingFileFailsAndControlCharactersAreEscaped) {
  fixtures::RecordSpec letter;
  letter.stamp = {5, 3, 126, 14, 7, 9};
  letter.sender_name = "PETROV";
  letter.sender_host = "AAA";
  letter.subject = "\x1b[2Jclear";
  letter.files = {{"QZMAIL", "TXT", "000077", 1}};
  letter.recipients = {{"IVANOV", "AAA", {}, 2}};
  fixtures::WriteFile(mail() / "MAILFIL" / "m000077.fil", "bell\x07\r\n");
  const int32_t at = fixtures::AppendCentralRecord((mail() / "MAIL.BOX").string(), letter);
  fixtures::AppendBoxEntry((mail() / "IVANOV.BOX").string(), {6, 6, letter.stamp, at, 2});
  ASSERT_EQ(Client({"list"}).status, 0);

  const ToolRun shown = Client({"show", "2"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);
  EXPECT_NE(shown.out.find("\\x1B[2Jclear"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("bell\\x07\n"), std::string::npos) << shown.out;

  for (const auto& entry : fs::directory_iterator(mail() / "MAILFIL"))
    if (entry.path().filename() != "m000077.fil") fs::remove(entry.path());
  const fs::path saved = root() / "saved";
  const ToolRun missing = Client({"show", "1", "--save", saved.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("could not read the files of 1"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(fs::is_empty(saved));
}

}  // namespace
}  // namespace tool_tests
