// Dictionaries read from and written to their files on a workstation's drive C: records,
// links, gateway files, backups, and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/dictionary_builder.h"
#include "fixtures/dictionary_file_bytes.h"
#include "fixtures/post_office.h"
#include "platform/clock.h"
#include "ulmex/addressbook/dictionary_file.h"

namespace ulmex {
namespace {

using fixtures::ReadFile;
using fixtures::WriteFile;
using testing::FileBytes;
using testing::Shown;

const std::string kDir = "C:\\LOCALMAIL";
const std::string kMain = kDir + "\\qzmail.dic";

// Records and links of a dictionary that uses every part of the format:
//   groups Sub (20) and Team (21, a 49-character description) and Empty (22); gateways GATE.GW
//   (30) and ABC.XX (31); addressees IVANOV.AAA (1, flag and reserved bytes), PETROV.BBB (2,
//   bytes after the text in its description field), X with a blank host (3, 49 characters);
//   externals 40 (232 characters), 41 (127), 42 (128) of GATE and 43 of ABC.
//   Links: Sub first gets PETROV and external 40 at the top, then moves under Team, which
//   also lists IVANOV, the gateway GATE itself and external 41.
struct SampleFiles {
  const std::string team = std::string(49, 'T');
  const std::string x = "X" + std::string(48, 'x');
  std::string main = FileBytes::Header(43, 6, 8) +
                     FileBytes::MainRecord("Sub", 1, 20, 3, "RSVD01", "", "") +
                     FileBytes::MainRecord(team, 1, 21, 0, "", "", "") +
                     FileBytes::MainRecord("Empty", 1, 22, 0, "", "", "") +
                     FileBytes::MainRecord("Mail gateway", 2, 30, 0, "", "GATE", "GW") +
                     FileBytes::MainRecord("Other gateway", 2, 31, 0, "", "ABC", "XX") +
                     FileBytes::MainRecord("\x88\xa2\xa0\xad\xae\xa2", 0, 1, 1, "\x01\x02\x03\xfd\xfe\xff", "IVANOV", "AAA") +
                     FileBytes::MainRecord(std::string("Petrov\0left over", 16), 0, 2, 0, "", "PETROV", "BBB") +
                     FileBytes::MainRecord(x, 0, 3, 0, "", "X", "") +
                     FileBytes::Link(20, 2) + FileBytes::Link(20, 40) + FileBytes::Link(21, 1) +
                     FileBytes::Link(21, 20) + FileBytes::Link(21, 30) + FileBytes::Link(21, 41);
  std::string gate = FileBytes::Header(43, 0, 3) +
                     FileBytes::External(30, 40, std::string(232, 'a'), std::string("Forty\0junk", 10)) +
                     FileBytes::External(30, 41, std::string(127, 'b'), "Forty-one") +
                     FileBytes::External(30, 42, std::string(128, 'c'), std::string(49, 'D'));
  std::string abc = FileBytes::Header(43, 0, 1) + FileBytes::External(31, 43, "a@b", "Forty-three");
};

class DictionaryFiles : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(ws.c_path("LOCALMAIL")); }
  std::filesystem::path Host(const std::string& name) { return ws.c_path("LOCALMAIL\\" + name); }
  void Write(const std::string& name, const std::string& bytes) { WriteFile(Host(name), bytes); }
  bool Exists(const std::string& name) { return std::filesystem::exists(Host(name)); }

  fixtures::Workstation ws{fixtures::WorkstationSpec{}};
};

TEST_F(DictionaryFiles, LoadedAndSavedAgainByteForByte) {
  SampleFiles files;
  Write("qzmail.dic", files.main);
  Write("@GATE.dic", files.gate);
  Write("@ABC.dic", files.abc);
  TAdrDictionary d;
  ReadDictionaryFiles(d, kMain);

  EXPECT_EQ(d.groups.count, 3);
  EXPECT_EQ(d.gateways.count, 2);
  EXPECT_EQ(d.individuals.count, 3);
  EXPECT_EQ(d.externals.count, 4);
  // Sub moved under Team; the root shows the rest.
  EXPECT_EQ(Shown(&d.tree), (std::vector<std::string>{files.team, "Empty", "\x88\xa2\xa0\xad\xae\xa2", "Petrov",
                                                      files.x, "Mail gateway", "Other gateway"}));
  TEList* team = d.FindGroup(files.team.c_str());
  EXPECT_EQ(Shown(team), (std::vector<std::string>{"\x88\xa2\xa0\xad\xae\xa2", "Sub", "Mail gateway", "Forty-one"}));
  EXPECT_EQ(d.FindGroup("Sub")->parent, team);
  EXPECT_EQ(Shown(d.FindGroup("Sub")), (std::vector<std::string>{"Petrov", "Forty"}));
  auto* external = static_cast<TExtAddresse*>(FindById(d.externals, 40));
  EXPECT_EQ(std::string(external->address()), std::string(232, 'a'));
  EXPECT_EQ(external->gateway, FindById(d.gateways, 30));

  ASSERT_TRUE(WriteDictionaryFiles(d, kDir, "qzmail"));
  // The files written now, and the originals kept as backups.
  for (const char* base : {"qzmail", "@GATE", "@ABC"}) {
    SCOPED_TRACE(base);
    EXPECT_EQ(ReadFile(Host(std::string(base) + ".dic")), ReadFile(Host(std::string(base) + ".bak")));
  }
  EXPECT_EQ(ReadFile(Host("qzmail.dic")), files.main);
}

TEST_F(DictionaryFiles, EachSaveKeepsOneEarlierGeneration) {
  TAdrDictionary d;
  testing::AddGateway(d, 5, "abc", "x", "Gateway");
  testing::AddIndividual(d, 1, "ONE", "AAA");
  d.CompleteTree();
  ASSERT_TRUE(WriteDictionaryFiles(d, kDir, "qzmail"));
  std::string first = ReadFile(Host("qzmail.dic"));
  EXPECT_TRUE(Exists("@ABC.dic"));
  EXPECT_FALSE(Exists("@ABC.bak"));

  testing::AddIndividual(d, 2, "TWO", "AAA");
  ASSERT_TRUE(WriteDictionaryFiles(d, kDir, "qzmail"));
  EXPECT_EQ(ReadFile(Host("qzmail.bak")), first);
  EXPECT_TRUE(Exists("@ABC.bak"));
  testing::AddIndividual(d, 3, "THREE", "AAA");
  std::string second = ReadFile(Host("qzmail.dic"));
  ASSERT_TRUE(WriteDictionaryFiles(d, kDir, "qzmail"));
  EXPECT_EQ(ReadFile(Host("qzmail.bak")), second);
}

TEST_F(DictionaryFiles, GatewayNameThatLeavesTheDirectoryGetsNoFile) {
  TAdrDictionary d;
  TAddresse* gateway = testing::AddGateway(d, 5, "..\\X", "GW", "Escaping");
  testing::AddExternal(d, 6, gateway, "a@b");
  d.CompleteTree();
  EXPECT_EQ(GatewayFileBase(*gateway), "");
  ASSERT_TRUE(WriteDictionaryFiles(d, kDir, "qzmail"));
  EXPECT_FALSE(std::filesystem::exists(ws.c_path("X.dic")));
  EXPECT_FALSE(std::filesystem::exists(ws.c_path("LOCALMAIL\\@..")));
  // The gateway itself stays in the main file.
  TAdrDictionary back;
  ReadDictionaryFiles(back, kMain);
  EXPECT_EQ(back.gateways.count, 1);
}

TEST_F(DictionaryFiles, LinkWhoseRecordHasGoneIsNotSaved) {
  TAdrDictionary d;
  testing::AddGroup(d, 10, "Group");
  TAddresse* gone = testing::AddIndividual(d, 1, "GONE", "AAA");
  testing::AddIndividual(d, 2, "STAYS", "AAA");
  ASSERT_TRUE(d.LinkMember(10, 1));
  ASSERT_TRUE(d.LinkMember(10, 2));
  d.CompleteTree();
  d.individuals.RemoveElement(gone);  // the leaves that showed it now refer to nothing
  ASSERT_TRUE(WriteDictionaryFiles(d, kDir, "qzmail"));

  std::string bytes = ReadFile(Host("qzmail.dic"));
  EXPECT_EQ(bytes.size(), 128u + 2 * 74 + 1 * 8);
  EXPECT_EQ(bytes.substr(73, 4), FileBytes::Long(1));
  TAdrDictionary back;
  ReadDictionaryFiles(back, kMain);
  EXPECT_EQ(Shown(back.FindGroup("Group")), std::vector<std::string>{"STAYS"});
}

TEST_F(DictionaryFiles, MissingFilesGiveAnEmptyDictionary) {
  TAdrDictionary d;
  ReadDictionaryFiles(d, kMain);
  EXPECT_EQ(d.tree.count, 0);
  EXPECT_STREQ(RecordOf(&d.tree)->description(), "*");
  // A gateway without its file has no external addressees.
  Write("qzmail.dic", FileBytes::Header(5, 0, 1) + FileBytes::MainRecord("Gw", 2, 5, 0, "", "NOFILE", "GW"));
  TAdrDictionary withGateway;
  ReadDictionaryFiles(withGateway, kMain);
  EXPECT_EQ(withGateway.gateways.count, 1);
  EXPECT_EQ(withGateway.externals.count, 0);
}

TEST_F(DictionaryFiles, DamagedFilesLoadWhatTheyHoldWhole) {
  const std::string one = FileBytes::MainRecord("One", 0, 1, 0, "", "ONE", "AAA");
  const std::string two = FileBytes::MainRecord("Two", 0, 2, 0, "", "TWO", "AAA");
  const std::string group = FileBytes::MainRecord("Group", 1, 9, 0, "", "", "");
  struct Case {
    const char* what;
    std::string bytes;
    int individuals;
    std::vector<std::string> members;  // of Group, when it is there
  };
  const Case cases[] = {
      {"header cut short", FileBytes::Header(2, 0, 2).substr(0, 100), 0, {}},
      {"records cut short", FileBytes::Header(2, 0, 5) + one + two.substr(0, 30), 1, {}},
      {"absurd record count", FileBytes::Header(2, 0, 0x7fffffff) + one + two, 2, {}},
      {"negative counts", FileBytes::Header(2, -1, -5) + one, 0, {}},
      {"links cut short", FileBytes::Header(9, 3, 3) + group + one + two + FileBytes::Link(9, 1) + "\x09\x00",
       2, {"One"}},
      {"absurd link count", FileBytes::Header(9, 0x7fffffff, 3) + group + one + two + FileBytes::Link(9, 2), 2,
       {"Two"}},
      {"link to a missing record ends the links",
       FileBytes::Header(9, 3, 3) + group + one + two + FileBytes::Link(9, 1) + FileBytes::Link(9, 77) +
           FileBytes::Link(9, 2),
       2, {"One"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("qzmail.dic", c.bytes);
    TAdrDictionary d;
    ReadDictionaryFiles(d, kMain);
    EXPECT_EQ(d.individuals.count, c.individuals);
    for (TElement* e = d.individuals.head; e; e = e->next) EXPECT_NE(static_cast<TBaseAdr*>(e)->id(), 0);
    if (TEList* node = d.FindGroup("Group")) {
      EXPECT_EQ(Shown(node), c.members);
    }
  }
}

TEST_F(DictionaryFiles, DamagedGatewayFileLoadsWhatItHoldsWhole) {
  Write("qzmail.dic", FileBytes::Header(5, 0, 1) + FileBytes::MainRecord("Gw", 2, 5, 0, "", "GATE", "GW"));
  Write("@GATE.dic", FileBytes::Header(5, 0, 1000000) + FileBytes::External(5, 6, "a@b", "A") +
                         FileBytes::External(5, 7, "c@d", "C").substr(0, 40));
  TAdrDictionary d;
  ReadDictionaryFiles(d, kMain);
  EXPECT_EQ(Shown(d.FindGroup("Gw")), std::vector<std::string>{"A"});
}

// Two gateways whose names give one file name ("ABC" and "abc"): before, each read the file,
// so its addressees came twice with the same ids, and each save wrote it twice.
TEST_F(DictionaryFiles, GatewaysWithOneFileNameShareNoAddressees) {
  Write("qzmail.dic", FileBytes::Header(8, 0, 2) + FileBytes::MainRecord("First", 2, 5, 0, "", "ABC", "XX") +
                          FileBytes::MainRecord("Second", 2, 6, 0, "", "abc", "YY"));
  const std::string gate = FileBytes::Header(8, 0, 2) + FileBytes::External(5, 7, "a@b", "A") +
                           FileBytes::External(5, 8, "c@d", "C");
  Write("@ABC.dic", gate);
  TAdrDictionary d;
  std::vector<std::string> shared;
  ReadDictionaryFiles(d, kMain, &shared);
  EXPECT_EQ(d.gateways.count, 2);  // both records stay
  EXPECT_EQ(d.externals.count, 2);
  EXPECT_EQ(shared, std::vector<std::string>{"@ABC.dic"});
  EXPECT_EQ(Shown(d.FindGroup("First")), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(Shown(d.FindGroup("Second")), std::vector<std::string>{});

  // Saved again, the file stays the first gateway's.
  ASSERT_TRUE(WriteDictionaryFiles(d, kDir, "qzmail"));
  EXPECT_EQ(ReadFile(Host("@ABC.dic")), gate);
  const std::string main = ReadFile(Host("qzmail.dic"));

  // An addressee of the second gateway would overwrite the first's: nothing is written.
  auto* first = static_cast<TAddresse*>(FindById(d.gateways, 5));
  auto* second = static_cast<TAddresse*>(FindById(d.gateways, 6));
  d.OwnNode(second)->Insert(-1, new TXReference(testing::AddExternal(d, 9, second, "e@f")));
  std::string clash;
  EXPECT_FALSE(WriteDictionaryFiles(d, kDir, "qzmail", &clash));
  EXPECT_EQ(clash, "@ABC.dic");
  EXPECT_EQ(ReadFile(Host("@ABC.dic")), gate);
  EXPECT_EQ(ReadFile(Host("qzmail.dic")), main);
  EXPECT_FALSE(Exists("qzmail.tmp"));

  // Where gateways are made or renamed, a name whose file another gateway has is refused.
  EXPECT_EQ(GatewayWithFileOf(d, "abc"), first);
  EXPECT_EQ(GatewayWithFileOf(d, "ABC    "), first);
  EXPECT_EQ(GatewayWithFileOf(d, "ABC", first), second);
  EXPECT_EQ(GatewayWithFileOf(d, "ABD"), nullptr);
  EXPECT_EQ(GatewayWithFileOf(d, "A\\B"), nullptr);
  auto* third = new TAddresse;
  third->SetName("abc");
  EXPECT_FALSE(AddGateway(d, third));
  third->SetName("abd");
  ASSERT_TRUE(AddGateway(d, third));
  EXPECT_EQ(d.gateways.count, 3);
  EXPECT_EQ(d.OwnNode(third)->parent, &d.tree);
  EXPECT_EQ(third->adrKind, akGateway);
}

// Two gateways with one id (a damaged main file): the addressees of a gateway's file stay
// that gateway's, so a save writes each of them once and loading and saving again changes
// nothing (before, each gateway took every addressee of the id, and every save doubled them).
TEST_F(DictionaryFiles, GatewaysWithOneIdKeepTheirOwnAddressees) {
  Write("qzmail.dic", FileBytes::Header(8, 0, 2) + FileBytes::MainRecord("First", 2, 5, 0, "", "INET", "GW") +
                          FileBytes::MainRecord("Second", 2, 5, 0, "", "NNET", "GW"));
  const std::string gate = FileBytes::Header(8, 0, 2) + FileBytes::External(5, 7, "a@b", "A") +
                           FileBytes::External(5, 8, "c@d", "C");
  Write("@INET.dic", gate);
  for (int round = 0; round < 2; ++round) {
    TAdrDictionary d;
    ReadDictionaryFiles(d, kMain);
    EXPECT_EQ(d.externals.count, 2) << round;
    EXPECT_EQ(Shown(d.FindGroup("First")), (std::vector<std::string>{"A", "C"})) << round;
    EXPECT_EQ(Shown(d.FindGroup("Second")), std::vector<std::string>{}) << round;
    ASSERT_TRUE(WriteDictionaryFiles(d, kDir, "qzmail"));
    EXPECT_EQ(ReadFile(Host("@INET.dic")), gate) << round;
  }
}

// A damaged file links a group to itself after a gateway took the group in: the group holds
// nothing of itself, and loading what a save wrote gives the same dictionary.
TEST_F(DictionaryFiles, AGroupNeverHoldsItselfWhereverItsNodeLies) {
  Write("qzmail.dic", FileBytes::Header(30, 2, 2) + FileBytes::MainRecord("Sub", 1, 20, 0, "", "", "") +
                          FileBytes::MainRecord("Gw", 2, 30, 0, "", "GATE", "GW") + FileBytes::Link(30, 20) +
                          FileBytes::Link(20, 20));
  TAdrDictionary d;
  ReadDictionaryFiles(d, kMain);
  EXPECT_EQ(Shown(d.FindGroup("Sub")), std::vector<std::string>{});
  ASSERT_TRUE(WriteDictionaryFiles(d, kDir, "qzmail"));
  const std::string saved = ReadFile(Host("qzmail.dic"));
  TAdrDictionary again;
  ReadDictionaryFiles(again, kMain);
  ASSERT_TRUE(WriteDictionaryFiles(again, kDir, "qzmail"));
  EXPECT_EQ(ReadFile(Host("qzmail.dic")), saved);
}

TEST_F(DictionaryFiles, ASaveBrokenOffBetweenItsRenamesIsFinishedWhenRead) {
  const std::string one = FileBytes::MainRecord("One", 0, 1, 0, "", "ONE", "AAA");
  const std::string gateway = FileBytes::MainRecord("Gw", 2, 5, 0, "", "GATE", "GW");
  Write("qzmail.bak", FileBytes::Header(5, 0, 1) + gateway);
  Write("qzmail.tmp", FileBytes::Header(5, 0, 2) + gateway + one);
  Write("@GATE.bak", FileBytes::Header(5, 0, 0));
  Write("@GATE.tmp", FileBytes::Header(5, 0, 1) + FileBytes::External(5, 6, "a@b", "A"));
  TAdrDictionary d;
  ReadDictionaryFiles(d, kMain);
  EXPECT_EQ(d.individuals.count, 1);
  EXPECT_EQ(d.externals.count, 1);
  EXPECT_TRUE(Exists("qzmail.dic"));
  EXPECT_TRUE(Exists("@GATE.dic"));
  EXPECT_FALSE(Exists("qzmail.tmp"));

  // Without a backup the temporary file may be a first save cut short: it is left alone.
  std::filesystem::remove(Host("qzmail.dic"));
  std::filesystem::remove(Host("qzmail.bak"));
  Write("qzmail.tmp", FileBytes::Header(5, 0, 2) + gateway);
  TAdrDictionary fresh;
  ReadDictionaryFiles(fresh, kMain);
  EXPECT_EQ(fresh.gateways.count, 0);
  EXPECT_FALSE(Exists("qzmail.dic"));
}

// A file that cannot be written leaves every file as it was, backups included.
TEST_F(DictionaryFiles, ASaveThatCannotWriteAFileChangesNone) {
  TAdrDictionary d;
  TAddresse* gateway = testing::AddGateway(d, 5, "GATE", "GW", "Gateway");
  testing::AddExternal(d, 6, gateway, "a@b");
  testing::AddIndividual(d, 1, "ONE", "AAA");
  d.CompleteTree();
  ASSERT_TRUE(WriteDictionaryFiles(d, kDir, "qzmail"));
  const std::string main = ReadFile(Host("qzmail.dic"));
  const std::string gate = ReadFile(Host("@GATE.dic"));
  testing::AddIndividual(d, 2, "TWO", "AAA");

  platform::FakeClock clock;  // the open of the temporary file is tried ten times
  platform::ScopedClock use(clock);
  for (const char* blocked : {"qzmail.tmp", "@GATE.tmp"}) {
    SCOPED_TRACE(blocked);
    std::filesystem::create_directory(Host(blocked));  // no file can be made under the name
    EXPECT_FALSE(WriteDictionaryFiles(d, kDir, "qzmail"));
    EXPECT_EQ(ReadFile(Host("qzmail.dic")), main);
    EXPECT_EQ(ReadFile(Host("@GATE.dic")), gate);
    EXPECT_FALSE(Exists("qzmail.bak"));
    EXPECT_FALSE(Exists("@GATE.bak"));
    std::filesystem::remove(Host(blocked));
    EXPECT_FALSE(Exists("qzmail.tmp"));
    EXPECT_FALSE(Exists("@GATE.tmp"));
  }
}

}  // namespace
}  // namespace ulmex
