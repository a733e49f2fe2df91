// ulmex receive killed (SIGKILL) after the library handed the letter over and before the
// tool gave its files their names: the letter has left the box, its files lie as
// M??????.FIL. The next receive of the workstation gives them their names and prints the
// letter, and nothing of the cut receive stays behind.
#include <signal.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/codepage.h"
#include "tool_fixture.h"
#include "tool_launch.h"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

// The note of a receive whose letter was handed over, once it is complete.
bool ReadyNoteIn(const fs::path& dir) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("CUT", 0) == 0 && fixtures::ReadFile(entry.path()).find("\nready\n") != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ToolTest, AReceiveKilledBeforeTheFilesHadTheirNamesIsFinishedByTheNext) {
  StandardPostOffice();
  // A long text keeps the tool converting it for a while after the hand-over.
  std::string text;
  const std::string line = "Строка письма, которое получают по частям.\n";
  while (text.size() < (48u << 20)) text += line;
  const fs::path data = root() / "data.bin";
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 31 % 251);
  fixtures::WriteFile(data, bytes);
  const fs::path text_file = root() / "text.txt";
  fixtures::WriteFile(text_file, text);
  const ToolRun sent = RunLaunch("ulmex", {.args = {"send", "--to", "IVANOV.AAA", "--subject", "Отчёт", "--text-file",
                                                    text_file.string(), data.string()},
                                          .machine_root = machine("ws2")});
  ASSERT_EQ(sent.status, 0) << sent.err;

  const fs::path inbox = root() / "inbox";
  const fs::path notes = machine() / "c" / "QZWMAIL";
  {
    StartedTool receive("ulmex", {.args = {"receive", "--all", "--into", inbox.string()}, .machine_root = machine()});
    bool ready = false;
    for (int i = 0; i < 60000 && !ready; ++i) {
      ready = ReadyNoteIn(notes);
      if (!ready) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(ready) << receive.ErrSoFar();
    ASSERT_EQ(kill(receive.pid(), SIGKILL), 0);
    EXPECT_EQ(receive.Finish().status, -1) << "not killed: it ended on its own";
  }
  // The letter has left the box; its files lie as the library delivered them.
  EXPECT_TRUE(nlohmann::json::parse(Client({"list", "--json"}).out).empty());
  ASSERT_TRUE(ReadyNoteIn(notes));

  // The next receive goes elsewhere: the cut one is finished in its own directory.
  const fs::path elsewhere = root() / "elsewhere";
  const ToolRun next = Client({"receive", "--all", "--into", elsewhere.string()});
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_NE(next.out.find("received "), std::string::npos) << next.out;
  EXPECT_NE(next.out.find("Отчёт"), std::string::npos) << next.out;
  EXPECT_NE(next.err.find("a receive that was cut off is finished now"), std::string::npos) << next.err;
  // The text is named after its letter, as an uncut receive names it.
  const std::vector<std::string> names = Names(inbox);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], "DATA.BIN");  // sorted: the dated text name comes first
  const std::string text_name = names[0];
  EXPECT_NE(text_name.find(" PETROV.AAA Отчёт.txt"), std::string::npos) << text_name;
  EXPECT_TRUE(fixtures::ReadFile(inbox / text_name) == text);
  EXPECT_TRUE(fixtures::ReadFile(inbox / "DATA.BIN") == bytes);
  EXPECT_FALSE(ReadyNoteIn(notes));
  EXPECT_TRUE(fs::is_empty(elsewhere));

  // Finished once: a later receive has nothing more to say.
  const ToolRun again = Client({"receive", "--all", "--into", inbox.string()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(Names(inbox), names);
}

}  // namespace
}  // namespace tool_tests
