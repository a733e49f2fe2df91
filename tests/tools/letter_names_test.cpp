// ulmex receive keeps a letter's text under the letter's name: the date it was sent, the
// sender as the address book knows them, the subject; a name safe for one file.
#include "platform/codepage.h"
#include "tool_fixture.h"
#include <nlohmann/json.hpp>

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

class LetterNamesTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }

  // Sends from PETROV to IVANOV; the date part of the letter's name.
  std::string Send(const std::string& subject, const std::string& text) {
    const ToolRun sent = Client({"send", "--to", "IVANOV.AAA", "--subject", subject, "--text", text, "--json"}, "ws2");
    EXPECT_EQ(sent.status, 0) << sent.err;
    return nlohmann::json::parse(sent.out)["envelope"]["stamp"].get<std::string>().substr(0, 10);
  }
  // The received texts by file name.
  std::map<std::string, std::string> Received(const fs::path& inbox) {
    const ToolRun run = Client({"receive", "--all", "--into", inbox.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(inbox)) files[entry.path().filename().string()] = fixtures::ReadFile(entry.path());
    return files;
  }
};

TEST_F(LetterNamesTest, TheTextIsNamedAfterTheLetter) {
  const std::string date = Send("Квартальный отчёт", "первое");
  Send("Квартальный отчёт", "второе");
  ASSERT_EQ(Client({"address", "add", "individual", "--description", "Петров", "--name", "PETROV", "--host", "AAA"}).status, 0);
  Send("  two   blanks  ", "третье");
  const auto files = Received(root() / "inbox");
  // The names are made at the receive: by then the address book describes PETROV.AAA.
  EXPECT_EQ(files, (std::map<std::string, std::string>{{date + " Петров Квартальный отчёт.txt", "первое"},
                                                       {date + " Петров Квартальный отчёт (2).txt", "второе"},
                                                       {date + " Петров two blanks.txt", "третье"}}));
}

// Without a description in the address book the mail name stands for the sender.
TEST_F(LetterNamesTest, SubjectsMakeSafeBoundedNames) {
  std::string long_subject;
  for (int i = 0; i < 240; ++i) long_subject += "ж";
  const std::string date = Send("../../x/.hidden\\name", "path");
  Send(long_subject, "long");
  const fs::path inbox = root() / "in";
  const auto files = Received(inbox);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.count(date + " PETROV.AAA .._.._x_.hidden_name.txt"), 1u) << files.begin()->first;
  for (const auto& [name, text] : files) {
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_NE(name[0], '.');
    EXPECT_LE(platform::cp866(name).size(), 120u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
  }
  EXPECT_FALSE(fs::exists(root() / "x"));
}

}  // namespace
}  // namespace tool_tests
