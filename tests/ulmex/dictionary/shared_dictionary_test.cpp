// Two programs of one workstation on one address dictionary, as two processes at once: the
// test program and a second run of it (DictionaryChild.Program) on the same machine root,
// each with the library started and the dictionary loaded from the same local mail
// directory. Each edits its own dictionary; the files decide what each sees and keeps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/envelope_records.h"
#include "fixtures/child_process.h"
#include "fixtures/dictionary_file_bytes.h"
#include "fixtures/post_office.h"
#include "platform/automation.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "ulmex/addressbook/dictionary_file.h"
#include "ulmex/addressbook/dictionary_sharing.h"
#include "ulmex/addressbook/the_dictionary.h"
#include "ulmex/addressbook/tree_lookup.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/diag/debug_log.h"
#include "ulmex/diag/message_box.h"
#include "ulmex/ulmex.h"

namespace ulmex {
namespace {

using fixtures::ReadFile;
using testing::FileBytes;
namespace automation = platform::automation;

constexpr const char* kRole = "DICTIONARY_CHILD";
// The local mail directory, as users name theirs: blanks and Cyrillic (1251, as in the ini).
const std::string& LocalBelowC() {
  static const std::string name = platform::cp1251("Моя почта\\Адреса");
  return name;
}
const std::string& LocalDir() {
  static const std::string dir = "C:\\" + LocalBelowC();
  return dir;
}

std::string Main(const std::string& ivanov, const std::string& petrov, int32_t maxId = 30) {
  return FileBytes::Header(maxId, 1, 5) + FileBytes::MainRecord("Team", 1, 10, 0, "", "", "") +
         FileBytes::MainRecord("Gate", 2, 20, 0, "", "GATE", "GW") +
         FileBytes::MainRecord(ivanov, 0, 1, 0, "", "IVANOV", "AAA") +
         FileBytes::MainRecord(petrov, 0, 2, 0, "", "PETROV", "AAA") +
         FileBytes::MainRecord("Sidorov", 0, 3, 0, "", "SIDOROV", "AAA") + FileBytes::Link(10, 1);
}
std::string Gate() { return FileBytes::Header(30, 0, 1) + FileBytes::External(20, 30, "rob@example.org", "Rob"); }

TBaseAdr* Record(TAdrDictionary& d, int32_t id) {
  for (TAdrList* list : {&d.individuals, &d.groups, &d.gateways, &d.externals})
    if (TBaseAdr* record = FindById(*list, id)) return record;
  return nullptr;
}

// "id:description" of the individual addressees, in order.
std::string People(TAdrDictionary& d) {
  std::string text;
  for (TElement* e = d.individuals.head; e; e = e->next) {
    auto* record = static_cast<TBaseAdr*>(e);
    text += (text.empty() ? "" : " ") + std::to_string(record->id()) + ":" + record->description();
  }
  return text;
}

// True when a line of the debug window begins with the text (always, in a build without the
// window).
bool Logged(const char* utf8) {
  const platform::HWND list = TheDebugLog().list;
  if (!list) return true;
  const std::string wanted = platform::cp1251(utf8);
  const platform::LRESULT count = platform::SendMessage(list, LB_GETCOUNT, 0, 0);
  for (platform::LRESULT i = 0; i < count; ++i) {
    char line[512] = {};
    platform::SendMessage(list, LB_GETTEXT, static_cast<platform::WPARAM>(i), reinterpret_cast<platform::LPARAM>(line));
    if (std::string(line).rfind(wanted, 0) == 0) return true;
  }
  return false;
}

// One command of a program, the same in both processes; the answer is one line.
//   describe ID TEXT | add NAME | delete ID | save | use | newid | burst N | hold | release
std::string RunCommand(const std::string& line, std::unique_ptr<DictionaryLock>& held) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command == "use") return People(*RefreshDictionary());
  if (command == "newid") return std::to_string(NewRecordId());
  if (command == "save") return SaveDictionary(kDictionaryBase) ? "saved" : "not saved";
  if (command == "hold") {
    held = std::make_unique<DictionaryLock>(LocalDir() + "\\qzmail");
    return held->held() ? "held" : "not held";
  }
  if (command == "release") {
    held.reset();
    return "released";
  }
  TAdrDictionary& d = *theDictionary();
  if (command == "describe") {
    int32_t id;
    std::string text;
    in >> id >> text;
    Record(d, id)->SetDescription(text);
  } else if (command == "add" || command == "burst") {
    // burst N: N new addressees, each saved at once.
    std::string name = "P" + std::to_string(getpid());
    int count = 1;
    if (command == "add") {
      in >> name;
    } else {
      in >> count;
    }
    std::string ids;
    for (int i = 0; i < count; ++i) {
      auto* record = new TAddresse;
      record->SetId(NewRecordId());
      record->SetName(name.substr(0, 7));
      record->SetHost("AAA");
      record->SetDescription(name + "-" + std::to_string(i));
      theDictionary()->individuals.Insert(-1, record);
      theDictionary()->tree.Insert(-1, new TXReference(record));
      theDictionary()->modified = 1;
      ids += (ids.empty() ? "" : " ") + std::to_string(record->id());
      if (command == "burst" && !SaveDictionary(kDictionaryBase)) return "not saved";
    }
    return ids;
  } else if (command == "delete") {
    int32_t id;
    in >> id;
    TBaseAdr* record = Record(d, id);
    d.PurgeReferences(record);
    record->owner()->RemoveElement(record);
  } else {
    return "unknown command " + command;
  }
  d.modified = 1;
  return "done";
}

// The other program, run in a child process only.
TEST(DictionaryChild, Program) {
  const auto ini = fixtures::ChildRole(kRole);
  if (!ini) GTEST_SKIP() << "runs as the other program of TwoPrograms";
  LibraryEntry(LibraryInstance(), "");
  if (EMLGlobalStart(0, ini->c_str(), 1, nullptr) == 0 || !theDictionary()) {
    fixtures::TellParent("failed");
    return;
  }
  fixtures::TellParent("ready");
  std::unique_ptr<DictionaryLock> held;
  for (std::string line = fixtures::WaitForParent(); !line.empty() && line != "quit"; line = fixtures::WaitForParent())
    fixtures::TellParent("= " + RunCommand(line, held));
  held.reset();
  EndDictionary();
}

class TwoPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ULMEX_UI", "headless", 1);
    automation::reset();
    fixtures::WorkstationSpec spec;
    spec.post_office.users = {{.name = "IVANOV", .password = "SECRET"}};
    spec.name = "IVANOV";
    spec.password = "SECRET";
    spec.local_mail_dir = LocalDir();
    spec.ini = {{"Debug", "DebugWindow", "1"}};
    ws = std::make_unique<fixtures::Workstation>(spec);
    std::filesystem::create_directories(Local(""));
    fixtures::WriteFile(Local("qzmail.dic"), Main("Ivanov", "Petrov"));
    fixtures::WriteFile(Local("@GATE.dic"), Gate());
    LibraryEntry(LibraryInstance(), "");
    ASSERT_NE(EMLGlobalStart(0, ws->qzwmail_ini_dos().c_str(), 1, nullptr), 0);
    ASSERT_NE(theDictionary(), nullptr);
  }
  void TearDown() override {
    if (other) {
      other->WriteLine("quit");
      other->Wait();
    }
    if (theDictionary()) theDictionary()->modified = 0;
    EndDictionary();
    LibraryEntry(LibraryInstance(), "");
    automation::reset();
    ws.reset();
  }

  std::filesystem::path Local(const std::string& name) { return ws->c_path(LocalBelowC() + "\\" + name); }

  void StartOther() {
    other = std::make_unique<fixtures::ChildProcess>(
        std::vector<std::string>{"--gtest_filter=DictionaryChild.Program"},
        std::vector<std::pair<std::string, std::string>>{{"ULMEX_ROOT", ws->machine_root().string()},
                                                        {kRole, ws->qzwmail_ini_dos()},
                                                        {"ULMEX_UI", "headless"}});
    ASSERT_TRUE(other->WaitForLine("ready"));
  }
  // A command to the other program; its answer.
  std::string Other(const std::string& command) {
    other->WriteLine(command);
    for (std::string line = other->ReadLine(); !line.empty(); line = other->ReadLine())
      if (line.rfind("= ", 0) == 0) return line.substr(2);
    return "(no answer)";
  }
  // The same command in this program.
  std::string Here(const std::string& command) { return RunCommand(command, held); }

  // What a program that loads the files now sees.
  std::string OnDisk() {
    TAdrDictionary d;
    ReadDictionaryFiles(d, LocalDir() + "\\qzmail.dic");
    return People(d);
  }

  std::unique_ptr<fixtures::Workstation> ws;
  std::unique_ptr<fixtures::ChildProcess> other;
  std::unique_ptr<DictionaryLock> held;
};

TEST_F(TwoPrograms, TwoProgramsEditingDifferentRecordsBothKeepTheirChanges) {
  StartOther();
  EXPECT_EQ(Here("describe 1 Vanya"), "done");
  EXPECT_EQ(Other("describe 2 Petya"), "done");
  EXPECT_EQ(Other("save"), "saved");
  EXPECT_EQ(Here("save"), "saved");  // merged with the other's save
  EXPECT_TRUE(Logged("    Адресный справочник объединён с изменениями другой программы"));

  EXPECT_EQ(OnDisk(), "1:Vanya 2:Petya 3:Sidorov");
  // The files stay as the format has them; the other's save is the backup generation.
  EXPECT_EQ(ReadFile(Local("qzmail.dic")), Main("Vanya", "Petya"));
  EXPECT_EQ(ReadFile(Local("qzmail.bak")), Main("Ivanov", "Petya"));
  EXPECT_EQ(ReadFile(Local("@GATE.dic")), Gate());
  EXPECT_FALSE(std::filesystem::exists(Local("qzmail.tmp")));
  // Both programs go on with the merged dictionary.
  EXPECT_EQ(People(*theDictionary()), "1:Vanya 2:Petya 3:Sidorov");
  EXPECT_EQ(Other("use"), "1:Vanya 2:Petya 3:Sidorov");
}

TEST_F(TwoPrograms, OneRecordEditedByBothIsRefusedAndBothVersionsStay) {
  std::string shown;
  automation::Registration answer =
      automation::on(automation::dialog(kMessageBoxDialogId), [&](automation::Dialog& box) {
        shown = box.text(12);
        box.click(IDOK);
      });
  StartOther();
  EXPECT_EQ(Here("describe 1 Vanya"), "done");
  EXPECT_EQ(Here("describe 3 Sid"), "done");
  EXPECT_EQ(Other("describe 1 Ivan"), "done");
  EXPECT_EQ(Other("save"), "saved");
  EXPECT_EQ(Here("save"), "not saved");

  // The other program's files stay; this one's dictionary is whole in a new directory.
  EXPECT_EQ(OnDisk(), "1:Ivan 2:Petrov 3:Sidorov");
  EXPECT_EQ(ReadFile(Local("qzmail.001\\qzmail.dic")), Main("Vanya", "Petrov").substr(0, 128 + 4 * 74) +
                                                           FileBytes::MainRecord("Sid", 0, 3, 0, "", "SIDOROV", "AAA") +
                                                           FileBytes::Link(10, 1));
  EXPECT_EQ(ReadFile(Local("qzmail.001\\@GATE.dic")), Gate());
  EXPECT_EQ(answer.uses(), 1);
  EXPECT_TRUE(Logged("    Адресный справочник не сохранён: запись 1 изменили обе программы"));
  EXPECT_NE(shown.find(platform::cp1251("Ваши  изменения")), std::string::npos) << shown;
  EXPECT_NE(shown.find(LocalDir() + "\\qzmail.001"), std::string::npos) << shown;
  // This program goes on with the other's dictionary; a second conflict takes the next name.
  EXPECT_EQ(People(*theDictionary()), "1:Ivan 2:Petrov 3:Sidorov");
  EXPECT_EQ(Here("describe 2 P1"), "done");
  EXPECT_EQ(Other("describe 2 P2"), "done");
  EXPECT_EQ(Other("save"), "saved");
  EXPECT_EQ(Here("save"), "not saved");
  EXPECT_TRUE(std::filesystem::exists(Local("qzmail.002\\qzmail.dic")));
}

TEST_F(TwoPrograms, AProgramWithoutChangesSeesTheOthersSaveAtItsNextUse) {
  StartOther();
  EXPECT_EQ(Other("describe 2 Petya"), "done");
  EXPECT_EQ(Other("add NOVIKOV"), "31");
  EXPECT_EQ(Other("save"), "saved");

  // The next export call takes the saved dictionary in.
  EMADDRESSITEMARRAY* input = envelope_records::NewAddressItemArray();
  for (const char* text : {"PETROV.AAA", "NOVIKOV.AAA"}) {
    EMADDRESSITEM* item = envelope_records::NewAddressItem();
    item->address = envelope_records::CopyText(text);
    envelope_records::AppendAddressItem(input, item);
  }
  EMADDRESSITEMARRAY* result = nullptr;
  ASSERT_EQ(EMLFILLUSERINFO(input, &result), 0);
  ASSERT_EQ(result->count, 2);
  EXPECT_STREQ(result->items[0]->name, "Petya");
  EXPECT_EQ(result->items[1]->addressBookId, 31);
  EMLFREEADDRESSITEMARRAY(result);
  EMLFREEADDRESSITEMARRAY(input);

  // With a change of its own a program keeps its dictionary until it saves, and the save
  // merges.
  EXPECT_EQ(Here("describe 3 Sid"), "done");
  EXPECT_EQ(Other("describe 1 Vanya"), "done");
  EXPECT_EQ(Other("save"), "saved");
  EXPECT_EQ(Here("use"), "1:Ivanov 2:Petya 3:Sid 31:NOVIKOV-0");
  EXPECT_EQ(Here("save"), "saved");
  EXPECT_EQ(Here("use"), "1:Vanya 2:Petya 3:Sid 31:NOVIKOV-0");
  EXPECT_EQ(Other("use"), "1:Vanya 2:Petya 3:Sid 31:NOVIKOV-0");
}

TEST_F(TwoPrograms, NoIdIsGivenTwiceAcrossProgramsAndReloads) {
  StartOther();
  EXPECT_EQ(Other("newid"), "31");
  EXPECT_EQ(Here("newid"), "32");  // nothing saved, and still the other's 31 is taken
  EXPECT_EQ(Other("add NOVIKOV"), "33");
  EXPECT_EQ(Other("delete 33"), "done");
  EXPECT_EQ(Other("save"), "saved");
  // The highest record went before the save: the files show 30 as the highest id.
  EXPECT_EQ(ReadFile(Local("qzmail.dic")).substr(69, 4), FileBytes::Long(30));
  EXPECT_EQ(Here("use"), "1:Ivanov 2:Petrov 3:Sidorov");
  EXPECT_EQ(Here("newid"), "34");
  // A program that loads later starts above every id given.
  LoadDictionary(nullptr);
  EXPECT_EQ(NewRecordId(), 35);
}

TEST_F(TwoPrograms, SavesOfTwoProgramsAtOnceKeepEveryRecord) {
  StartOther();
  other->WriteLine("burst 15");
  const std::string mine = Here("burst 15");
  std::string theirs;
  for (std::string line = other->ReadLine(); !line.empty(); line = other->ReadLine())
    if (line.rfind("= ", 0) == 0) {
      theirs = line.substr(2);
      break;
    }
  ASSERT_NE(mine, "not saved");
  ASSERT_NE(theirs, "not saved");
  ASSERT_FALSE(theirs.empty());

  TAdrDictionary d;
  ReadDictionaryFiles(d, LocalDir() + "\\qzmail.dic");
  std::set<int32_t> ids;
  for (TElement* e = d.individuals.head; e; e = e->next) ids.insert(static_cast<TBaseAdr*>(e)->id());
  EXPECT_EQ(d.individuals.count, 3 + 30);
  EXPECT_EQ(ids.size(), 3u + 30u);
  std::istringstream all(mine + " " + theirs);
  for (int32_t id; all >> id;) EXPECT_TRUE(ids.count(id)) << id;
}

TEST_F(TwoPrograms, ASaveWaitsForTheLockAndFailsWhileItIsHeld) {
  StartOther();
  EXPECT_EQ(Other("hold"), "held");
  EXPECT_EQ(Here("describe 1 Vanya"), "done");
  {
    platform::FakeClock clock;
    platform::ScopedClock use(clock);
    EXPECT_EQ(Here("save"), "not saved");
    EXPECT_GE(clock.slept_ms(), kDictionaryLockWaitMs);
  }
  EXPECT_EQ(ReadFile(Local("qzmail.dic")), Main("Ivanov", "Petrov"));
  EXPECT_EQ(Other("release"), "released");
  EXPECT_EQ(Here("save"), "saved");
  EXPECT_EQ(OnDisk(), "1:Vanya 2:Petrov 3:Sidorov");

  // A program that dies holding the lock leaves it free.
  EXPECT_EQ(Other("hold"), "held");
  other->Kill();
  other.reset();
  EXPECT_EQ(Here("describe 2 Petya"), "done");
  platform::FakeClock clock;
  platform::ScopedClock use(clock);
  EXPECT_EQ(Here("save"), "saved");
  EXPECT_EQ(clock.slept_ms(), 0u);
}

// The lock file's mark counts only when it checks out: a damaged one can neither use the ids
// up nor make a program give an id again.
TEST_F(TwoPrograms, TheIdMarkOfTheLockFileCountsOnlyWhenItChecksOut) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t next;
  };
  const Case cases[] = {
      {"a mark", FileBytes::Long(100) + FileBytes::Long(~100), 101},
      {"the largest id without its check", FileBytes::Long(0x7fffffff), 31},
      {"a torn mark", FileBytes::Long(100).substr(0, 3), 31},
      {"a mark whose check does not fit", FileBytes::Long(100) + FileBytes::Long(100), 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::WriteFile(Local("qzmail.lck"), c.bytes);
    EndDictionary();  // a program that starts now
    LoadDictionary(nullptr);
    EXPECT_EQ(NewRecordId(), c.next);
    EXPECT_EQ(ReadFile(Local("qzmail.lck")), FileBytes::Long(c.next) + FileBytes::Long(~c.next));
  }
}

// A dictionary whose two gateways lead to one file loads with both records, the file's
// addressees once (under the first), and says so in the debug log.
TEST_F(TwoPrograms, GatewaysSharingAFileAreReportedWhenLoaded) {
  fixtures::WriteFile(Local("qzmail.dic"), FileBytes::Header(8, 0, 2) +
                                               FileBytes::MainRecord("First", 2, 5, 0, "", "ABC", "XX") +
                                               FileBytes::MainRecord("Second", 2, 6, 0, "", "abc", "YY"));
  fixtures::WriteFile(Local("@ABC.dic"), FileBytes::Header(8, 0, 1) + FileBytes::External(5, 7, "a@b", "A"));
  LoadDictionary(nullptr);
  EXPECT_EQ(theDictionary()->gateways.count, 2);
  EXPECT_EQ(theDictionary()->externals.count, 1);
  EXPECT_TRUE(Logged("    Адресаты шлюзов с одним файлом отнесены к первому из них: @ABC.dic"));
}

// Without its directory the dictionary is empty and cannot be saved; nothing waits for a
// lock that can never be made, and ids still rise.
TEST_F(TwoPrograms, AMissingLocalMailDirectoryNeitherWaitsNorSaves) {
  std::filesystem::remove_all(Local(""));
  platform::FakeClock clock;
  platform::ScopedClock use(clock);
  LoadDictionary(nullptr);
  EXPECT_EQ(theDictionary()->individuals.count, 0);
  EXPECT_EQ(NewRecordId(), 31);  // above the ids of the dictionary before
  theDictionary()->modified = 1;
  EXPECT_FALSE(SaveDictionary(kDictionaryBase));
  EXPECT_EQ(RefreshDictionary()->individuals.count, 0);
  EXPECT_EQ(clock.slept_ms(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Local("")));
  EXPECT_TRUE(Logged("    Адресный справочник не сохранён: файл блокировки недоступен"));
}

}  // namespace
}  // namespace ulmex
