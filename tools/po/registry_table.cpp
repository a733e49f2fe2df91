/*
 * Reads and edits freg.dbf. The constructor reads the whole file once and decodes the header and
 * descriptors. It requires at least 15 fields, each lying inside the record length, and then
 * builds users_ from fields 1, 2, 4 and 15 of every record the header counts. Append, MarkDeleted
 * and SetPasswordField write only the changed bytes through file_, at header_length + index ×
 * record_length, and then update header_ and users_ so the copy in memory keeps matching the file.
 * They need an object opened with kEdit, because only then is file_ open.
 */
#include "tools/po/registry_table.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "tools/po/dos_file_access.h"
#include "formats/password_crc.h"

namespace po {
namespace {

// Version byte written into the header of each new table.
constexpr uint8_t kDbfVersion = 0x03;
// Follows the last record; Append writes it again after every record it adds.
constexpr char kEndOfTable = 0x1A;
// Fields of a new table: number, name, type, length (the workstations read 1, 2, 4, 15).
struct NewField {
  const char* name;
  char type;
  uint8_t length;
};
// Four named fields, ten spare ones and VALIDTO give 15, so VALIDTO is field 15. The record length
// is 1 + 8 + 10 + 30 + 2 + 10×4 + 8 = 99.
std::vector<NewField> NewTableFields() {
  std::vector<NewField> fields = {{"NAME", 'C', 8}, {"PASSWORD", 'C', 10}, {"FULLNAME", 'C', 30}, {"SYSTEM", 'C', 2}};
  static const char* const kSpare[] = {"F05", "F06", "F07", "F08", "F09", "F10", "F11", "F12", "F13", "F14"};
  for (const char* name : kSpare) fields.push_back({name, 'C', 4});
  fields.push_back({"VALIDTO", 'D', 8});
  return fields;
}

// Cuts both blank and NUL padding from the end.
std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// Only ASCII letters change; every other byte stays as it is, so the result does not depend on the
// locale.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Year, month and day of today, as the table's date bytes hold them.
void Today(uint8_t (&date)[3]) {
  // The day is counted from system_clock, that is, in UTC.
  const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::chrono::year_month_day ymd{days};
  // The year is stored as the year minus 1900, so one byte reaches up to 1900 + 255 = 2155.
  date[0] = static_cast<uint8_t>(static_cast<int>(ymd.year()) - 1900);
  date[1] = static_cast<uint8_t>(static_cast<unsigned>(ymd.month()));
  date[2] = static_cast<uint8_t>(static_cast<unsigned>(ymd.day()));
}

std::string HeaderBytes(const ulmex::DbfHeader& header) {
  uint8_t bytes[ulmex::kDbfHeaderSize] = {};
  ulmex::EncodeDbfHeader(header, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

std::string RegistryTable::EmptyTableBytes() {
  const auto fields = NewTableFields();
  ulmex::DbfHeader header;
  header.version = kDbfVersion;
  Today(header.date);
  // The header, one descriptor per field, and one byte for the descriptor end marker.
  header.header_length = static_cast<uint32_t>(ulmex::kDbfHeaderSize + fields.size() * ulmex::kDbfDescriptorSize + 1);
  // Byte 0 of each record is its deletion flag, so field data starts at offset 1.
  uint32_t offset = 1;  // after the deletion flag
  std::string descriptors;
  for (const NewField& f : fields) {
    ulmex::DbfField field{f.name, f.type, offset, f.length, 0};
    uint8_t bytes[ulmex::kDbfDescriptorSize] = {};
    ulmex::EncodeDbfField(field, bytes);
    descriptors.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    offset += f.length;
  }
  // The last offset is the total record length, 99 for the fields above.
  header.record_length = static_cast<uint16_t>(offset);
  // There are no records yet, so the end-of-table byte directly follows the descriptor end marker.
  return HeaderBytes(header) + descriptors + static_cast<char>(ulmex::kDbfDescriptorEnd) + kEndOfTable;
}

// kEdit reads through the same handle it keeps for writing; kRead reads a copy and leaves file_
// unopened.
RegistryTable::RegistryTable(std::string dos_path, Access access) : path_(std::move(dos_path)) {
  std::string bytes;
  if (access == Access::kEdit) {
    file_ = OpenForUpdate(path_);
    bytes = ReadAll(file_, path_);
  } else {
    bytes = ReadDosFile(path_);
  }
  const std::string damaged = NameForMessages(path_) + " is not a user registry the workstations can read";
  if (bytes.size() < ulmex::kDbfHeaderSize) throw ToolError(damaged);
  uint8_t head[ulmex::kDbfHeaderSize];
  std::memcpy(head, bytes.data(), sizeof head);
  header_ = ulmex::DecodeDbfHeader(head);
  // A placeholder at index 0 lets field numbers index fields_ directly.
  fields_.resize(1);
  // Descriptors run until the end marker; reaching the end of the bytes before that marker counts
  // as damage.
  for (size_t at = ulmex::kDbfHeaderSize;; at += ulmex::kDbfDescriptorSize) {
    if (at >= bytes.size()) throw ToolError(damaged);
    if (static_cast<uint8_t>(bytes[at]) == ulmex::kDbfDescriptorEnd) break;
    // At most 255 descriptors are accepted.
    if (at + ulmex::kDbfDescriptorSize > bytes.size() || fields_.size() > 255) throw ToolError(damaged);
    uint8_t descriptor[ulmex::kDbfDescriptorSize];
    std::memcpy(descriptor, bytes.data() + at, sizeof descriptor);
    fields_.push_back(ulmex::DecodeDbfField(descriptor));
  }
  // Size 15 or less means field 15 is missing, and the constructor reads that field.
  if (fields_.size() <= 15 || header_.record_length == 0) throw ToolError(damaged);
  // Every field must fit inside the record, so FieldText's substr stays within each record read
  // below.
  for (const auto& field : fields_)
    if (field.offset + field.length > header_.record_length) throw ToolError(damaged);
  for (uint32_t i = 0; i < header_.record_count; ++i) {
    // Records start at header_length as the header states, not where the descriptors end.
    const size_t at = header_.header_length + static_cast<size_t>(i) * header_.record_length;
    // Bytes after the last counted record are ignored.
    if (at + header_.record_length > bytes.size()) throw ToolError(damaged + ": it ends inside record " + std::to_string(i));
    const std::string record = bytes.substr(at, header_.record_length);
    RegistryUser user;
    user.index = i;
    // Any flag byte other than a blank counts as deleted.
    user.deleted = record[0] != ' ';
    user.name = TrimRight(FieldText(record, 1));
    // Kept with its padding, because checksum() and PasswordMatches read it by byte position.
    user.password_field = FieldText(record, 2);
    user.system = TrimRight(FieldText(record, 4));
    user.valid_until = TrimRight(FieldText(record, 15));
    users_.push_back(user);
  }
}

// Offsets and lengths come from the file's own descriptors, not from NewTableFields.
std::string RegistryTable::FieldText(const std::string& record, size_t field) const {
  return record.substr(fields_[field].offset, fields_[field].length);
}

// The stored name is upper-cased but the argument is not, so callers must pass capitals. Only
// records with system code "99" count.
const RegistryUser* RegistryTable::FindLive(const std::string& name) const {
  for (const RegistryUser& user : users_)
    if (!user.deleted && user.system == kMailSystemCode && Upper(user.name) == name) return &user;
  return nullptr;
}

// Fields not set below stay blank; each value is cut or blank-padded to its field's width.
void RegistryTable::Append(const std::string& name, const std::string& password_field, const std::string& valid_until) {
  std::string record(header_.record_length, ' ');
  auto put = [&](size_t field, const std::string& value) {
    const ulmex::DbfField& f = fields_[field];
    std::string text = value.substr(0, f.length);
    text.resize(f.length, ' ');
    record.replace(f.offset, f.length, text);
  };
  put(1, name);
  put(2, password_field);
  put(4, kMailSystemCode);
  put(15, valid_until);
  // The new record goes right after the last counted one, overwriting the old end-of-table byte.
  const long at = static_cast<long>(header_.header_length + static_cast<size_t>(header_.record_count) * header_.record_length);
  // The record first, then the count that makes it visible to the workstations.
  WriteAt(file_, at, record + kEndOfTable, path_);
  ulmex::DbfHeader header = header_;
  header.record_count += 1;
  Today(header.date);
  // Only the first 12 bytes go back, which in the dBase header layout cover the version, date,
  // record count and the two lengths.
  WriteAt(file_, 0, HeaderBytes(header).substr(0, 12), path_);
  header_ = header;
  RegistryUser user;
  // The new record's index equals the old count.
  user.index = header_.record_count - 1;
  user.name = name;
  user.password_field = password_field;
  user.system = kMailSystemCode;
  user.valid_until = valid_until;
  users_.push_back(user);
}

// Only the flag byte changes; the record's data stays in the file.
void RegistryTable::MarkDeleted(uint32_t index) {
  const long at = static_cast<long>(header_.header_length + static_cast<size_t>(index) * header_.record_length);
  WriteAt(file_, at, std::string(1, ulmex::kDbfDeleted), path_);
  users_.at(index).deleted = true;
}

// The value is padded to the field width, so users_ holds exactly what is on disk.
void RegistryTable::SetPasswordField(uint32_t index, const std::string& password_field) {
  const ulmex::DbfField& field = fields_[2];
  std::string text = password_field.substr(0, field.length);
  text.resize(field.length, ' ');
  const long at = static_cast<long>(header_.header_length + static_cast<size_t>(index) * header_.record_length + field.offset);
  WriteAt(file_, at, text, path_);
  users_.at(index).password_field = text;
}

// "secret" gives "SECRET" in clear form. The checksum form is the CRC of "SECRET" padded to 9
// bytes: low byte, high byte, then 0x1B, three bytes in all. Characters beyond the ninth are
// ignored.
std::string PasswordField(const std::string& password, bool checksum) {
  const std::string upper = Upper(password);
  if (!checksum) return upper;
  uint8_t padded[9];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, upper.data(), std::min(upper.size(), sizeof padded));
  const uint16_t crc = ulmex::PasswordCrc(padded);
  std::string field = {static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8), 0x1B};
  return field;
}

bool PasswordMatches(const std::string& password_field, const std::string& password) {
  RegistryUser probe;
  probe.password_field = password_field;
  // A 0x1B in the third byte means the checksum form, and only the first three bytes are compared.
  if (probe.checksum()) return PasswordField(password, true) == password_field.substr(0, 3);
  // The clear form compares the first 9 bytes, with trailing padding cut, against the capitals.
  return TrimRight(password_field.substr(0, 9)) == Upper(password);
}

}  // namespace po
