// The user registry freg.dbf as the admin tool keeps it: a dBase table whose fields the
// workstations find by number (1 user name, 2 password, 4 system code, 15 valid-until date),
// at the offsets their descriptors carry. The header and descriptors go through the
// library's dbf codec; records are fixed-width text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/po/dos_file_access.h"
#include "formats/dbf_format.h"

namespace po {

constexpr const char* kMailSystemCode = "99";

struct RegistryUser {
  uint32_t index = 0;
  bool deleted = false;
  std::string name;           // field 1, trailing blanks cut
  std::string password_field; // field 2 as stored
  std::string system;         // field 4, trailing blanks cut
  std::string valid_until;    // field 15, YYYYMMDD
  bool checksum() const { return password_field.size() >= 3 && static_cast<uint8_t>(password_field[2]) == 0x1B; }
};

class RegistryTable {
 public:
  // The bytes of a new table with no records.
  static std::string EmptyTableBytes();
  enum class Access {
    kRead,  // a look at the table, shared with everybody
    kEdit,  // held against other writers until the object goes (readers go on reading)
  };
  // Reads the table; ToolError when it is not a table the workstations can read.
  RegistryTable(std::string dos_path, Access access);

  const std::vector<RegistryUser>& users() const { return users_; }
  // The live mail user of that name (capitals), or null.
  const RegistryUser* FindLive(const std::string& name) const;
  // Appends a record; password_field is the stored form (text or checksum). Edit only.
  void Append(const std::string& name, const std::string& password_field, const std::string& valid_until);
  void MarkDeleted(uint32_t index);  // edit only
  // Writes the stored form of a new password into the record's password field. Edit only.
  void SetPasswordField(uint32_t index, const std::string& password_field);

 private:
  std::string FieldText(const std::string& record, size_t field) const;

  std::string path_;
  DosHandle file_;  // open while editing
  ulmex::DbfHeader header_;
  std::vector<ulmex::DbfField> fields_;  // [0] unused: field numbers start at 1
  std::vector<RegistryUser> users_;
};

// The stored form of a password: capitals as text, or the checksum form (CRC-16 of the
// 9 blank-padded capitals, then 0x1B).
std::string PasswordField(const std::string& password, bool checksum);
// Whether the password (any case) matches a stored password field.
bool PasswordMatches(const std::string& password_field, const std::string& password);

}  // namespace po
