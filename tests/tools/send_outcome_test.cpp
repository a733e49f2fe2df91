// What ulmex send tells and leaves behind: the delivery as the send left it (also when the
// recipient takes the letter at once), the local copy of a delivered letter dropped unless
// kept, letters kept in the local box whatever part of the post office is missing, and file
// names the post office cuts announced before the letter goes.
#include <atomic>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "tool_fixture.h"
#include "tool_launch.h"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

class SendOutcomeTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }

  // The files of PETROV's local mail folder (ws2) below MAILFIL.
  size_t LocalStoredFiles() {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(root() / "local2" / "MAILFIL")) count += entry.is_regular_file();
    return count;
  }
  nlohmann::json LocalOut() {
    const ToolRun run = Client({"list", "--box", "local-out", "--json"}, "ws2");
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
  }
  fs::path BigFile() {
    const fs::path file = root() / "data.bin";
    std::string bytes(300000, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);  // not packable
    fixtures::WriteFile(file, bytes);
    return file;
  }
};

// IVANOV receives everything in his box over and over, each receive its own process, while
// PETROV sends: a letter taken before the sending program has printed is still delivered.
TEST_F(SendOutcomeTest, ALetterTakenAtOnceIsReportedDelivered) {
  // A long sent box: a program that read its sent item back from there would take long
  // enough for the recipient to come first.
  ASSERT_EQ(Client({"send", "--to", "NOBODY.AAA", "--subject", "first", "--text", "x"}, "ws2").status, 1);
  const std::string entry = fixtures::ReadFile(mail() / "PETROV.BOX");
  ASSERT_EQ(entry.size(), 13u);
  std::string many;
  for (int i = 0; i < 20000; ++i) many += entry;
  fixtures::WriteFile(mail() / "PETROV.BOX", many);
  std::atomic<bool> stop{false};
  std::atomic<int> receives{0};
  std::thread receiver([&] {
    while (!stop) {
      const ToolRun run = Client({"receive", "--all", "--into", (root() / "in").string()});
      if (run.status == 0) ++receives;
    }
  });
  struct Join {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Join() {
      stop = true;
      thread.join();
    }
  } join{stop, receiver};
  for (int i = 0; i < 12; ++i) {
    const bool json = i % 2 == 1;
    std::vector<std::string> args = {"send", "--to", "IVANOV.AAA", "--subject", "n" + std::to_string(i), "--text", "x"};
    if (json) args.push_back("--json");
    const ToolRun sent = Client(args, "ws2");
    EXPECT_EQ(sent.status, 0) << sent.err;
    if (json) {
      const nlohmann::json outcome = nlohmann::json::parse(sent.out, nullptr, false);
      ASSERT_TRUE(outcome.is_object()) << sent.out;
      EXPECT_EQ(outcome["result"], "sent");
      EXPECT_EQ(outcome["envelope"]["boxKind"], 3);
      EXPECT_EQ(outcome["envelope"]["recipients"][0]["state_name"], "delivered");
    } else {
      EXPECT_EQ(sent.out, "IVANOV.AAA: delivered into the box\n");
    }
  }
  stop = true;
  EXPECT_GT(receives.load(), 0);
  // Every letter was sent once (the sent box also holds the receipts of those received).
  std::set<int> records;
  for (const auto& item : nlohmann::json::parse(Client({"list", "--box", "sent", "--json"}, "ws2").out))
    records.insert(item["centralPosition"].get<int>());
  EXPECT_EQ(records.size(), 13u);
}

TEST_F(SendOutcomeTest, TheSentItemOfJsonIsTheOneTheSentBoxLists) {
  const ToolRun sent = Client({"send", "--to", "IVANOV.AAA", "--to", "NOBODY.AAA", "--subject", "s", "--text", "x",
                               "--json"},
                              "ws2");
  ASSERT_EQ(sent.status, 0) << sent.err;
  const nlohmann::json items = nlohmann::json::parse(Client({"list", "--box", "sent", "--json"}, "ws2").out);
  ASSERT_EQ(items.size(), 1u);
  // The listing adds what only a listing knows: its number and the kind of entry.
  nlohmann::json listed = items[0];
  listed.erase("number");
  listed.erase("entryKind");
  EXPECT_EQ(nlohmann::json::parse(sent.out)["envelope"], listed);
}

// The states a recipient's letter can be in, as a send reports them.
TEST_F(SendOutcomeTest, DeliveryWordsOfEveryState) {
  const ToolRun sent = Client({"send", "--to", "IVANOV.AAA", "--to", "GATE.BBB", "--to", "NOBODY.AAA", "--subject",
                               "s", "--text", "x"},
                              "ws2");
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.out,
            "IVANOV.AAA: delivered into the box\nGATE.BBB: handed to its node\n"
            "NOBODY.AAA: not delivered: no box for this address\n");
}

TEST_F(SendOutcomeTest, TheLocalCopyOfADeliveredLetterGoesUnlessKept) {
  const fs::path file = BigFile();
  struct Case {
    std::vector<std::string> extra;
    std::string to;
    size_t copies;        // letters listed in local-out afterwards
    size_t stored_files;  // in the local MAILFIL afterwards
  } cases[] = {
      {{}, "IVANOV.AAA", 0, 0},
      {{"--keep-copy"}, "IVANOV.AAA", 1, 1},
      // Nobody got it: the copy stays.
      {{}, "NOBODY.AAA", 2, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"send", "--to", c.to, "--subject", "file", file.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Client(args, "ws2");
    EXPECT_EQ(LocalOut().size(), c.copies) << testing::PrintToString(c.extra) << c.to;
    EXPECT_EQ(LocalStoredFiles(), c.stored_files) << testing::PrintToString(c.extra) << c.to;
  }
  // The letters arrived whole.
  const ToolRun received = Client({"receive", "--all", "--into", (root() / "in").string()});
  ASSERT_EQ(received.status, 0) << received.err;
  EXPECT_EQ(fixtures::ReadFile(root() / "in" / "DATA.BIN"), fixtures::ReadFile(file));
  EXPECT_EQ(Po({"check", po().string()}).status, 0);
}

// A letter sent while the post office is away keeps its copy, and loses it when it goes.
TEST_F(SendOutcomeTest, APendingLetterKeepsItsCopyUntilDelivered) {
  fs::rename(po(), root() / "po-away");
  const ToolRun kept = Client({"send", "--to", "IVANOV.AAA", "--subject", "later", BigFile().string()}, "ws2");
  EXPECT_EQ(kept.status, 4) << kept.err;
  EXPECT_EQ(LocalStoredFiles(), 1u);
  fs::rename(root() / "po-away", po());
  const ToolRun pending = Client({"send", "--pending"}, "ws2");
  ASSERT_EQ(pending.status, 0) << pending.err;
  EXPECT_EQ(LocalStoredFiles(), 0u);
  EXPECT_TRUE(LocalOut().empty());
}

// Whatever part of the post office is missing, the letter waits in the local box, the
// messages name what is missing (no password problem), and it goes once the post office is
// back.
TEST_F(SendOutcomeTest, LettersAreKeptWhateverPartOfThePostOfficeIsMissing) {
  struct Case {
    const char* what;
    fs::path away;  // moved aside while the letter is sent
    int status;
    const char* said;  // on stderr
  } cases[] = {
      {"the post office's folder", po(), 4, "Ненайден файл is99.cnf"},
      {"its configuration", po() / "is99.cnf", 4, "Ненайден файл is99.cnf"},
      {"its mail folder", mail(), 3, "cannot log on"},
  };
  fixtures::TempDir tmp;
  for (const Case& c : cases) {
    fs::rename(c.away, root() / "aside");
    const ToolRun sent = RunLaunch("ulmex", {.args = {"send", "--to", "IVANOV.AAA", "--subject", c.what, "--text", "x",
                                                      "--json"},
                                             .machine_root = machine("ws2"),
                                             .env = {{"TMPDIR", tmp.path().string()}}});
    EXPECT_EQ(sent.status, c.status) << c.what << sent.err;
    EXPECT_NE(sent.err.find(c.said), std::string::npos) << c.what << sent.err;
    EXPECT_NE(sent.err.find("kept in the local box; send it later with `ulmex send --pending`"), std::string::npos)
        << sent.err;
    EXPECT_EQ(sent.err.find("пароль"), std::string::npos) << sent.err;
    EXPECT_EQ(nlohmann::json::parse(sent.out)["result"], "kept") << c.what;
    // The local box is read without the post office.
    const nlohmann::json waiting = LocalOut();
    ASSERT_FALSE(waiting.empty()) << c.what;
    EXPECT_EQ(waiting.back()["subject"], c.what);
    EXPECT_EQ(waiting.back()["status_name"], "waiting");
    if (c.status == 4) {
      const ToolRun pending = Client({"send", "--pending"}, "ws2");
      EXPECT_EQ(pending.status, 4) << pending.err;
      EXPECT_NE(pending.err.find("in the local box"), std::string::npos) << pending.err;
    }
    fs::rename(root() / "aside", c.away);
    // Nothing of the session without the post office stays behind.
    EXPECT_TRUE(fs::is_empty(tmp.path())) << c.what;
  }
  const ToolRun pending = Client({"send", "--pending"}, "ws2");
  ASSERT_EQ(pending.status, 0) << pending.err;
  std::multiset<std::string> arrived;
  for (const auto& e : nlohmann::json::parse(Client({"list", "--json"}).out)) arrived.insert(e["subject"]);
  EXPECT_EQ(arrived, (std::multiset<std::string>{"the post office's folder", "its configuration", "its mail folder"}));
}

// Without the user registry the library cannot tell a wrong password: a log-on problem,
// and the letter is kept all the same.
TEST_F(SendOutcomeTest, AMissingUserRegistryKeepsTheLetterToo) {
  fs::rename(po() / "freg.dbf", root() / "freg.dbf");
  const ToolRun sent = Client({"send", "--to", "IVANOV.AAA", "--subject", "s", "--text", "x"}, "ws2");
  EXPECT_EQ(sent.status, 3) << sent.err;
  EXPECT_NE(sent.err.find("the post office does not let this user on; kept in the local box"), std::string::npos)
      << sent.err;
  EXPECT_EQ(LocalOut().size(), 1u);
}

TEST_F(SendOutcomeTest, NamesThePostOfficeCutsAreAnnouncedBeforeSending) {
  struct Case {
    const char* name;
    const char* announced;  // nullptr: nothing said
  } cases[] = {
      {"long name.data", "ulmex: long name.data goes as LONG NAM.DAT\n"},
      {"Квартальный отчёт.txt", "ulmex: Квартальный отчёт.txt goes as Кварталь.TXT\n"},
      {"report.doc", nullptr},
      {"Отчёт.txt", nullptr},
  };
  for (const Case& c : cases) {
    const fs::path file = root() / c.name;
    fixtures::WriteFile(file, "x");
    const ToolRun sent = Client({"send", "--to", "IVANOV.AAA", "--subject", "s", file.string()}, "ws2");
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sent.err, c.announced ? c.announced : "") << c.name;
  }
}

}  // namespace
}  // namespace tool_tests
