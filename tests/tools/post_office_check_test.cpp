// ulmex-po check on a clean post office and on one damaged in each way it names.
#include <functional>

#include <unistd.h>

#include "fixtures/held_file.h"
#include "fixtures/mailbox_writer.h"
#include "platform/dos_files.h"
#include "tool_fixture.h"
#include "tool_launch.h"
#include <nlohmann/json.hpp>

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

// Builds a post office with 2 records, 3 box entries and 1 stored file, which is exactly what
// ACleanPostOfficePasses counts. Each Damage breaks one part of it.
class CheckTest : public ToolTest {
 protected:
  void SetUp() override {
    StandardPostOffice();
    // One letter from PETROV to IVANOV with its stored file, and its sent item.
    fixtures::RecordSpec letter;
    letter.stamp = {5, 3, 126, 10, 0, 0};
    letter.sender_name = "PETROV";
    letter.sender_host = "AAA";
    letter.subject = "report";
    // The number "000017" ties the record to MAILFIL/m000017.fil, written below. If either changes
    // alone, check reports a missing or orphan file.
    letter.files = {{"QZMAIL", "TXT", "000017", 1, 0, 'S'}};
    letter.recipients = {{"IVANOV", "AAA", {}, 2}};
    // The returned value is the record's byte position in MAIL.BOX. Box entries point at it, and
    // Damages patch bytes relative to it.
    record_ = fixtures::AppendCentralRecord((mail() / "MAIL.BOX").string(), letter);
    fixtures::AppendBoxEntry((mail() / "IVANOV.BOX").string(), {6, 6, letter.stamp, record_, 2});
    fixtures::AppendBoxEntry((mail() / "PETROV.BOX").string(), {8, 6, letter.stamp, record_, 11});
    fixtures::WriteFile(mail() / "MAILFIL" / "m000017.fil", "text");
    // A closed record whose files are gone, and a deleted entry: both are sound.
    fixtures::RecordSpec closed = letter;
    closed.kind = 14;
    // Its stored file m000003.fil is never written. Check must accept that for this closed record.
    closed.files = {{"OLD", "DOC", "000003", 0, 0, 'S'}};
    closed_ = fixtures::AppendCentralRecord((mail() / "MAIL.BOX").string(), closed);
    fixtures::AppendBoxEntry((mail() / "IVANOV.BOX").string(), {6, 'D', closed.stamp, closed_, 6});
  }

  // Runs check with --json and compares its status. If stdout is not JSON, the parse throws and
  // the test fails.
  nlohmann::json CheckJson(int expected_status) {
    const ToolRun run = Po({"check", po().string(), "--json"});
    EXPECT_EQ(run.status, expected_status) << run.out << run.err;
    return nlohmann::json::parse(run.out);
  }

  int32_t record_ = 0, closed_ = 0;
};

TEST_F(CheckTest, ACleanPostOfficePasses) {
  const nlohmann::json report = CheckJson(0);
  EXPECT_TRUE(report["clean"]);
  EXPECT_EQ(report["records"], 2);
  EXPECT_EQ(report["entries"], 3);
  EXPECT_EQ(report["stored_files"], 1);
  EXPECT_TRUE(report["problems"].empty());
  const ToolRun text = Po({"check", po().string()});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("clean"), std::string::npos);
}

// One way of damaging the post office of CheckTest, and what check must say about it.
struct Damage {
  // name becomes the suffix of the parameterised test's name; kind and file are what the single
  // reported problem must carry.
  const char* name;
  const char* kind;
  const char* file;
  // apply gets the mail directory and the positions of the letter's record and of the closed
  // record.
  std::function<void(const fs::path& mail, int32_t letter, int32_t closed)> apply;
};

// Rewrites one byte in place. offset must be less than the file's size.
void Patch(const fs::path& path, size_t offset, char byte) {
  std::string bytes = fixtures::ReadFile(path);
  bytes[offset] = byte;
  fixtures::WriteFile(path, bytes);
}

const std::vector<Damage>& Damages() {
  // Built once. INSTANTIATE_TEST_SUITE_P takes its size and names from this list, so each entry
  // added here is one more test.
  static const std::vector<Damage> damages = {
      {"BadNameLengthByte", "damaged-record", "MAIL.BOX",
       [](const fs::path& m, int32_t, int32_t closed) { Patch(m / "MAIL.BOX", closed + 9, 8); }},
      {"WrongPositionField", "damaged-record", "MAIL.BOX",
       [](const fs::path& m, int32_t, int32_t closed) { Patch(m / "MAIL.BOX", closed + 31, 1); }},
      {"RecordCutShort", "damaged-record", "MAIL.BOX",
       [](const fs::path& m, int32_t, int32_t) {
         // The last 3 bytes belong to the closed record, which was appended last.
         const std::string bytes = fixtures::ReadFile(m / "MAIL.BOX");
         fixtures::WriteFile(m / "MAIL.BOX", bytes.substr(0, bytes.size() - 3));
       }},
      {"EntryIntoARecord", "dangling-entry", "IVANOV.BOX",
       [](const fs::path& m, int32_t record, int32_t) {
         // This entry points 5 bytes into the letter's record, inside a record rather than at its
         // start.
         fixtures::AppendBoxEntry((m / "IVANOV.BOX").string(), {6, 6, {5, 3, 126, 10, 0, 0}, record + 5, 2});
       }},
      {"EntryStampDiffers", "dangling-entry", "IVANOV.BOX", [](const fs::path& m, int32_t, int32_t) { Patch(m / "IVANOV.BOX", 7, 59); }},
      {"BadEntryMarker", "damaged-entry", "IVANOV.BOX", [](const fs::path& m, int32_t, int32_t) { Patch(m / "IVANOV.BOX", 1, 0x13); }},
      {"PartialEntry", "damaged-entry", "VSEM.BOX", [](const fs::path& m, int32_t, int32_t) { fixtures::WriteFile(m / "VSEM.BOX", "short"); }},
      {"OrphanStoredFile", "orphan-file", "MAILFIL\\m000099.fil",
       [](const fs::path& m, int32_t, int32_t) { fixtures::WriteFile(m / "MAILFIL" / "m000099.fil", "x"); }},
      {"MissingStoredFile", "missing-file", "MAIL.BOX", [](const fs::path& m, int32_t, int32_t) { fs::remove(m / "MAILFIL" / "m000017.fil"); }},
      {"UnknownEntryKind", "unknown-entry", "IVANOV.BOX", [](const fs::path& m, int32_t, int32_t) { Patch(m / "IVANOV.BOX", 0, 9); }},
      {"UnknownEntryStatus", "unknown-entry", "PETROV.BOX", [](const fs::path& m, int32_t, int32_t) { Patch(m / "PETROV.BOX", 12, 2); }},
      {"UnreadableRegistry", "unreadable-registry", "freg.dbf",
       [](const fs::path& m, int32_t, int32_t) { fixtures::WriteFile(m.parent_path() / "freg.dbf", "not a table"); }},
  };
  return damages;
}

// Breaks the first record. Check must still find the closed record behind it rather than stopping
// at the damage.
TEST_F(CheckTest, ADamagedRecordHidesNoneBehindIt) {
  Patch(mail() / "MAIL.BOX", 0, 7);  // the letter's marker
  const nlohmann::json report = CheckJson(1);
  EXPECT_EQ(report["records"], 1);  // the closed record behind it
  std::vector<std::string> kinds;
  for (const auto& problem : report["problems"]) kinds.push_back(problem["kind"]);
  // The letter's two entries now point at no whole record, and its stored file at no record.
  EXPECT_EQ(kinds, (std::vector<std::string>{"damaged-record", "dangling-entry", "dangling-entry", "orphan-file"}));
}

class DamageTest : public CheckTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(DamageTest, IsReportedAndNothingIsChanged) {
  const Damage& damage = Damages()[GetParam()];
  // The snapshot of MAIL.BOX is taken after the damage, so the comparison shows that check itself
  // writes nothing.
  damage.apply(mail(), record_, closed_);
  const std::string mail_box = fixtures::ReadFile(mail() / "MAIL.BOX");
  const nlohmann::json report = CheckJson(1);
  EXPECT_FALSE(report["clean"]);
  // Each damage must be reported alone. If a second problem appears, one damage has led to another
  // report.
  ASSERT_EQ(report["problems"].size(), 1u) << report.dump();
  EXPECT_EQ(report["problems"][0]["kind"], damage.kind);
  EXPECT_EQ(report["problems"][0]["file"], damage.file);
  EXPECT_EQ(fixtures::ReadFile(mail() / "MAIL.BOX"), mail_box);
  const ToolRun text = Po({"check", po().string()});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find(damage.kind), std::string::npos);
}

// A registry the workstations' users may not read lets nobody log on: check, run as one of
// them, says so.
TEST_F(CheckTest, ARegistryOthersCannotReadIsReported) {
  // Others may traverse root and the post office, but freg.dbf is readable only by its owner, so
  // the run below cannot read it.
  fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(po() / "freg.dbf", fs::perms::owner_read | fs::perms::owner_write);
  const fs::path own_root = root() / "nobody";
  fs::create_directories(own_root);
  // The run below gets a machine root owned by the id passed to chown. This needs the privilege to
  // change owners, and the assert stops the test without it.
  ASSERT_EQ(::chown(own_root.c_str(), 65534, 65534), 0);
  const ToolRun run =
      RunLaunch("ulmex-po", {.args = {"check", po().string()}, .machine_root = own_root, .as_nobody = true});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("unreadable-registry: freg.dbf"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("every log-on fails"), std::string::npos) << run.out;
}

// --repair lists what it will mend and mends it only when told to; then the check is clean.
TEST_F(CheckTest, RepairMendsOrphansAndDanglingEntriesWhenTold) {
  fixtures::WriteFile(mail() / "MAILFIL" / "m000099.fil", "x");
  // dangling is the new entry's byte position in IVANOV.BOX. The repair message names it, and the
  // entry's 'D' is checked at dangling + 1.
  const int32_t dangling =
      fixtures::AppendBoxEntry((mail() / "IVANOV.BOX").string(), {6, 6, {5, 3, 126, 10, 0, 0}, record_ + 5, 2});
  const std::string box = fixtures::ReadFile(mail() / "IVANOV.BOX");

  // Without --yes, repair only lists what it would do. The status stays 1 because the problems
  // remain.
  const ToolRun asked = RunLaunch("ulmex-po", {.args = {"check", po().string(), "--repair"}, .machine_root = machine()});
  EXPECT_EQ(asked.status, 1);
  EXPECT_NE(asked.out.find("delete MAILFIL\\m000099.fil"), std::string::npos) << asked.out;
  EXPECT_NE(asked.out.find("mark the entry of IVANOV.BOX at byte " + std::to_string(dangling) + " deleted"),
            std::string::npos)
      << asked.out;
  EXPECT_NE(asked.out.find("nothing changed"), std::string::npos) << asked.out;
  EXPECT_TRUE(fs::exists(mail() / "MAILFIL" / "m000099.fil"));
  EXPECT_EQ(fixtures::ReadFile(mail() / "IVANOV.BOX"), box);

  // Refused while a workstation is logged on (its presence file held open).
  {
    fixtures::WriteFile(mail() / "PETROV.LOC", "PETROV");
    // Holding PETROV.LOC open while denying writes makes PETROV count as logged on. Leaving the
    // block releases it, so the next repair can go ahead.
    const fixtures::HeldFile logged_on(mail() / "PETROV.LOC", "r+b", SH_DENYWR);
    ASSERT_TRUE(logged_on.held());
    const ToolRun refused = Po({"check", po().string(), "--repair", "--yes"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("in use: logged on: PETROV"), std::string::npos) << refused.err;
    EXPECT_TRUE(fs::exists(mail() / "MAILFIL" / "m000099.fil"));
  }

  const ToolRun mended = Po({"check", po().string(), "--repair", "--yes"});
  EXPECT_EQ(mended.status, 0) << mended.out << mended.err;
  // The two mended problems are the orphan file and the dangling entry.
  EXPECT_NE(mended.out.find("mended 2 of 2"), std::string::npos) << mended.out;
  EXPECT_FALSE(fs::exists(mail() / "MAILFIL" / "m000099.fil"));
  // The entry is marked with the same 'D' the fixture uses for its deleted entry.
  EXPECT_EQ(fixtures::ReadFile(mail() / "IVANOV.BOX")[static_cast<size_t>(dangling) + 1], 'D');
  // MAIL.LOC must be gone after the repair. The list that follows shows a workstation can log on
  // again.
  EXPECT_FALSE(fs::exists(mail() / "MAIL.LOC"));
  EXPECT_EQ(Po({"check", po().string()}).status, 0);
  // Workstations log on again.
  EXPECT_EQ(Client({"list"}).status, 0);
}

// The list above supplies the names, e.g.
// Each/DamageTest.IsReportedAndNothingIsChanged/BadNameLengthByte.
INSTANTIATE_TEST_SUITE_P(Each, DamageTest, ::testing::Range<size_t>(0, Damages().size()),
                         [](const auto& info) { return std::string(Damages()[info.param].name); });

}  // namespace
}  // namespace tool_tests
