/*
 * Finds the configured user in the dbf registry and lists its mail users. FindUser upper-cases
 * name and password, then first searches for a system-"99" record starting from the index cached
 * in the ini file and runs CheckUserRecord on it; if that fails, it scans every such record from 0
 * and writes the matching record's index back to the ini. CheckUserRecord tests name, deletion
 * flag, password (through CheckPassword) and the validity date against today.
 * ReadRegisteredUserNames walks the same system-"99" records and collects their names.
 */
#include "ulmex/core/user_registry.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/cyrillic.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "ulmex/core/configuration.h"
#include "formats/password_crc.h"

namespace ulmex {
namespace {

constexpr int kNameField = 1;
constexpr int kPasswordField = 2;
constexpr int kSystemField = 4;
constexpr int kValidUntilField = 15;
constexpr const char* kMailSystem = "99";
constexpr uint8_t kChecksumMark = 0x1B;

std::string UpperLatin(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A fixed-width text field as a string: blanks end it, Latin letters in capitals.
std::string FieldText(std::string field, size_t width) {
  // Blanks become NULs, so the string built from c_str() ends at the first blank: "AB CD" gives
  // "AB".
  field.resize(std::min(field.size(), width));
  for (char& c : field) {
    if (c == ' ') c = '\0';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return std::string(field.c_str());
}

long Today() {
  platform::LocalTime t = platform::local_time();
  // The date as the integer YYYYMMDD, which orders the same way the dates do.
  return t.year * 10000L + t.month * 100L + t.day;
}

}  // namespace

int CheckPassword(const char* field, const char* password) {
  if (static_cast<uint8_t>(field[2]) == kChecksumMark) {
    // Byte 0 is the low byte and byte 1 the high byte of the stored CRC.
    const uint16_t stored = static_cast<uint16_t>(static_cast<uint8_t>(field[0]) | (static_cast<uint8_t>(field[1]) << 8));
    uint8_t work[9];
    std::memset(work, ' ', sizeof work);
    // A password longer than 9 bytes is cut to 9; a shorter one keeps the blank padding.
    std::memcpy(work, password, std::min<size_t>(std::strlen(password), sizeof work));
    return PasswordCrc(work) == stored ? 1 : 0;
  }
  const std::string text = FieldText(std::string(field, strnlen(field, 9)), 9);
  return StrCmpDos(text.c_str(), password) == 0 ? 1 : 0;
}

int CheckUserRecord(const DbfFile& table, const DbfRecord& record, const char* user, const char* password) {
  if (FieldText(table.GetField(kNameField, record), 7) != user) return 0;
  // A record counts only when its deletion flag at byte 0 is a blank; an empty record is refused.
  if (record.empty() || record[0] != ' ') return 0;
  std::string pw = table.GetField(kPasswordField, record);
  // Padded so CheckPassword can read field[2] and 9 bytes even from a short field.
  pw.resize(9, ' ');
  if (!CheckPassword(pw.c_str(), password)) return 0;

  std::string until = table.GetField(kValidUntilField, record);
  until.resize(std::min<size_t>(until.size(), 8));
  // An empty date stays empty: atol gives 0, which is below today, so the user is refused. The
  // date's own day still passes, since the check uses >=.
  if (std::atoi(until.substr(0, 4).c_str()) < 1980 && until.size() >= 2) until.replace(0, 2, "20");
  return std::atol(until.c_str()) >= Today() ? 1 : 0;
}

bool FindUser(const char* table_path, const char* user, const char* password, DbfRecord& record) {
  if (!table_path || !user || !password) return false;
  const std::string name = UpperLatin(user);
  const std::string secret = UpperLatin(password);
  DbfFile table(table_path);
  if (!table.open_flag()) return false;

  char cached[14];
  // A missing key gives "0"; a negative value skips the shortcut below.
  platform::GetPrivateProfileString("QZWMail", "Record", "0", cached, sizeof cached, MailIniPath());
  const long start = std::atol(cached);

  DbfRecord found;
  // The record at the cached index is still fully checked; on failure the whole table is scanned
  // from 0.
  if (start >= 0 && table.FindFirst(kSystemField, kMailSystem, found, static_cast<uint32_t>(start)) &&
      CheckUserRecord(table, found, name.c_str(), secret.c_str())) {
    record = found;
    return true;
  }
  for (bool more = table.FindFirst(kSystemField, kMailSystem, found, 0); more; more = table.FindNext(found)) {
    if (CheckUserRecord(table, found, name.c_str(), secret.c_str())) {
      const std::string index = std::to_string(table.current_index() - 1);
      platform::WritePrivateProfileString("QZWMail", "Record", index.c_str(), MailIniPath());
      record = found;
      return true;
    }
  }
  return false;
}

std::vector<std::string> RegisteredUserNames(const char* table_path) {
  // A table that cannot be opened and one with no users both give an empty list here.
  return ReadRegisteredUserNames(table_path).value_or(std::vector<std::string>{});
}

std::optional<std::vector<std::string>> ReadRegisteredUserNames(const char* table_path) {
  if (!table_path) return std::nullopt;
  DbfFile table(table_path);
  if (!table.open_flag()) return std::nullopt;
  std::vector<std::string> names;
  DbfRecord found;
  for (bool more = table.FindFirst(kSystemField, kMailSystem, found, 0); more; more = table.FindNext(found)) {
    if (found.empty() || found[0] != ' ') continue;
    std::string name = FieldText(table.GetField(kNameField, found), 7);
    // Records whose name field is blank are left out.
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace ulmex
