// The user check against freg.dbf, on tables written by the fixture builder.
#include "ulmex/core/user_registry.h"

#include <gtest/gtest.h>

#include "fixtures/post_office.h"
#include "platform/clock.h"
#include "ulmex/core/configuration.h"

namespace ulmex {
namespace {

// 2004-06-15 12:00 UTC: midday, so the date is the same in every time zone.
constexpr std::time_t kJune15th2004 = 1087300800;

// Each case gets a fresh fixture workstation. A fake clock fixed on 15 June 2004 decides whether a
// record's valid-until date has passed.
class Registry : public ::testing::Test {
 protected:
  // A workstation whose registry holds these records; the ini file is located.
  void Build(std::vector<fixtures::UserRecord> users, std::vector<fixtures::IniLine> ini = {}) {
    fixtures::WorkstationSpec spec;
    spec.post_office.users = std::move(users);
    spec.ini = std::move(ini);
    // The old workstation goes before the next one is built, so each case sees only its own tables
    // and ini lines.
    ws_.reset();
    ws_ = std::make_unique<fixtures::Workstation>(spec);
    // LocateMailIni must succeed, because the cached record number that CachedRecord reads is kept
    // in this ini file.
    ASSERT_EQ(LocateMailIni(ws_->qzwmail_ini_dos().c_str()), 1);
  }
  bool Find(const char* user, const char* password) {
    DbfRecord record;
    return FindUser("F:\\POST\\freg.dbf", user, password, record);
  }
  std::optional<std::string> CachedRecord() { return fixtures::ReadIniValue(ws_->qzwmail_ini(), "QZWMail", "Record"); }

  platform::FakeClock clock_{kJune15th2004};
  platform::ScopedClock guard_{clock_};
  std::unique_ptr<fixtures::Workstation> ws_;
};

TEST_F(Registry, WhichRecordsBelongToTheUser) {
  struct Case {
    const char* what;
    fixtures::UserRecord record;
    const char* user;
    const char* password;
    bool found;
  } cases[] = {
      {"text password, names in either case", {.name = "IVANOV", .password = "secret"}, "ivanov", "Secret", true},
      {"wrong password", {.name = "IVANOV", .password = "SECRET"}, "IVANOV", "SECRE", false},
      {"other name", {.name = "IVANOVA", .password = "SECRET"}, "IVANOV", "SECRET", false},
      {"deleted record", {.name = "IVANOV", .password = "S", .deleted = true}, "IVANOV", "S", false},
      {"not a mail user", {.name = "IVANOV", .password = "S", .system = "98"}, "IVANOV", "S", false},
      {"checksum password", {.name = "IVANOV", .password = "Qwerty", .checksum = true}, "IVANOV", "qwerty", true},
      {"checksum, wrong password", {.name = "IVANOV", .password = "QWERTY", .checksum = true}, "IVANOV", "QWERTZ", false},
      {"valid until 2099", {.name = "IVANOV", .password = "S", .valid_until = "20991231"}, "IVANOV", "S", true},
      {"valid until today", {.name = "IVANOV", .password = "S", .valid_until = "20040615"}, "IVANOV", "S", true},
      {"expired yesterday", {.name = "IVANOV", .password = "S", .valid_until = "20040614"}, "IVANOV", "S", false},
      {"1905 reads as 2005", {.name = "IVANOV", .password = "S", .valid_until = "19050101"}, "IVANOV", "S", true},
      {"1999 stays 1999", {.name = "IVANOV", .password = "S", .valid_until = "19991231"}, "IVANOV", "S", false},
      {"blank date", {.name = "IVANOV", .password = "S", .valid_until = ""}, "IVANOV", "S", false},
      {"name longer than 7", {.name = "IVANOVSK", .password = "S"}, "IVANOVSK", "S", false},
  };
  for (const Case& c : cases) {
    // A decoy record comes first in every table, so a match is never simply record 0. Names and
    // passwords compare without regard to case, for text and checksum passwords alike. A blank
    // date or one before today rejects the user, while 19050101 passes as 2005.
    Build({{.name = "OTHER", .password = "X"}, c.record});
    EXPECT_EQ(Find(c.user, c.password), c.found) << c.what;
  }
}

TEST_F(Registry, TheMatchingRecordIsReturned) {
  Build({{.name = "A", .password = "1"}, {.name = "PETROV", .password = "PW"}});
  DbfRecord record;
  ASSERT_TRUE(FindUser("F:\\POST\\freg.dbf", "PETROV", "PW", record));
  // Byte 0 of a record is the dBase deletion flag. Bytes 1 to 8 hold the name, padded with blanks
  // to eight characters.
  EXPECT_EQ(std::string(record.begin() + 1, record.begin() + 9), "PETROV  ");
}

TEST_F(Registry, TheRecordNumberIsCachedInTheIniFile) {
  std::vector<fixtures::UserRecord> users;
  // Five other users take indexes 0 to 4, so IVANOV sits at index 5 and the cache stores that
  // zero-based number.
  for (const char* other : {"A", "B", "C", "D", "E"}) users.push_back({.name = other, .password = "X"});
  users.push_back({.name = "IVANOV", .password = "S"});
  Build(users);
  EXPECT_EQ(CachedRecord(), std::nullopt);
  EXPECT_TRUE(Find("IVANOV", "S"));
  EXPECT_EQ(CachedRecord(), "5");

  // Record 5 is read first: a second valid record of the user at index 2 is not reached,
  // so nothing is written.
  users[2] = {.name = "IVANOV", .password = "S"};
  Build(users, {{"QZWMail", "Record", "5"}});
  EXPECT_TRUE(Find("IVANOV", "S"));
  EXPECT_EQ(CachedRecord(), "5");

  // A cache beyond the table, or on another user's record, costs a full scan.
  for (const char* stale : {"99", "1", "-3", "junk"}) {
    Build(users, {{"QZWMail", "Record", stale}});
    EXPECT_TRUE(Find("IVANOV", "S")) << stale;
    EXPECT_EQ(CachedRecord(), "2") << stale;
  }
}

TEST_F(Registry, MissingArgumentsAndDamagedTablesFindNobody) {
  Build({{.name = "IVANOV", .password = "S"}});
  DbfRecord record;
  EXPECT_FALSE(FindUser(nullptr, "IVANOV", "S", record));
  EXPECT_FALSE(FindUser("F:\\POST\\freg.dbf", nullptr, "S", record));
  EXPECT_FALSE(FindUser("F:\\POST\\freg.dbf", "IVANOV", nullptr, record));
  EXPECT_FALSE(FindUser("F:\\POST\\none.dbf", "IVANOV", "S", record));

  const std::string good = fixtures::FregDbfBytes({{.name = "IVANOV", .password = "S"}});
  const auto table = ws_->post_office().host_path("POST/freg.dbf");
  std::string offsets_outside = good;
  // The header is 32 bytes and each field descriptor is 32 more. Byte 12 of a descriptor holds the
  // field's offset in the record, so 32 + 12 is that byte in the first descriptor.
  offsets_outside[32 + 12] = '\x7F';  // field 1 placed beyond the record
  // Offsets whose sum with the field's length wraps around 32 bits, so it looks small.
  std::string name_wraps = good;
  // With the name field's length of 8, an offset of 0xFFFFFFFF plus 8 wraps to 7 in 32 bits, which
  // is less than the record length.
  name_wraps.replace(32 + 12, 4, "\xFF\xFF\xFF\xFF");
  std::string system_wraps = good;
  system_wraps.replace(32 + 3 * 32 + 12, 4, "\xFF\xFF\xFF\xFF");
  std::string huge_count = good;
  // Bytes 4 to 7 of the header hold the record count in little-endian order. Setting the top byte
  // makes the count at least 0x7F000000, about 2.13 billion.
  huge_count[7] = '\x7F';  // 2 billion records in a short file
  struct Damage {
    const char* what;
    std::string bytes;
  } damages[] = {
      {"empty", ""},
      {"header cut", good.substr(0, 20)},
      {"descriptors cut", good.substr(0, 32 + 5 * 32 + 7)},
      {"no end of descriptors", good.substr(0, 32 + 15 * 32)},
      {"record cut", good.substr(0, good.size() - 20)},
      {"field outside the record", offsets_outside},
      {"name field's end wraps", name_wraps},
      {"system field's end wraps", system_wraps},
  };
  // The descriptors-cut case keeps the header and five descriptors plus 7 bytes. The no-end case
  // keeps fifteen whole descriptors with no terminating byte after them. Every damage must leave
  // both FindUser and RegisteredUserNames with nothing.
  for (const Damage& d : damages) {
    fixtures::WriteFile(table, d.bytes);
    EXPECT_FALSE(Find("IVANOV", "S")) << d.what;
    EXPECT_TRUE(RegisteredUserNames("F:\\POST\\freg.dbf").empty()) << d.what;
  }
  fixtures::WriteFile(table, huge_count);
  EXPECT_TRUE(Find("IVANOV", "S"));  // the records there are read; the end of file ends the search
  EXPECT_FALSE(Find("NOBODY", "S"));
}

TEST(DbfFileReader, DescriptorsAndFieldsOfAFixtureTable) {
  fixtures::Workstation ws({.post_office = {.users = {{.name = "IVANOV", .password = "PW"},
                                                      {.name = "GONE", .password = "X", .deleted = true},
                                                      {.name = "SYS", .password = "X", .system = "1"}}}});
  DbfFile table("F:\\POST\\freg.dbf");
  ASSERT_EQ(table.open_flag(), 1);
  EXPECT_EQ(table.field_count(), 15);
  EXPECT_EQ(table.field(0)->name, "FDELETE");
  EXPECT_EQ(table.field(15)->name, "VALIDTO");
  EXPECT_EQ(table.field(15)->type, 'D');
  // field() answers for numbers 0 to 15 and gives nullptr from 16 on.
  EXPECT_EQ(table.field(16), nullptr);

  DbfRecord record;
  // Deleted records are never found; the key with its terminating zero must fill the field.
  ASSERT_TRUE(table.FindFirst(1, "IVANOV  ", record, 0));
  EXPECT_EQ(table.current_index(), 1u);
  EXPECT_EQ(table.GetField(2, record), "PW        ");
  EXPECT_FALSE(table.FindFirst(1, "GONE    ", record, 0));
  EXPECT_FALSE(table.FindFirst(1, "IVANOV", record, 0));
  EXPECT_TRUE(table.FindFirst(4, "99", record, 0));
  // FindNext carries the field-4 search on past the current record and finds no other live record
  // holding 99.
  EXPECT_FALSE(table.FindNext(record));
}

}  // namespace
}  // namespace ulmex
