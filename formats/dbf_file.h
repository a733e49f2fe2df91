// A small reader of dBase tables (dbf_format.h), enough to search the user registry: open,
// find records whose field matches a key, take a field of a record. Read only; opened
// denying nobody, so the registry's own program may write the table meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "formats/dbf_format.h"

namespace ulmex {

using DbfRecord = std::vector<char>;

class DbfFile {
 public:
  static constexpr int kMaxFields = 255;

  explicit DbfFile(const char* path);
  ~DbfFile();
  DbfFile(const DbfFile&) = delete;
  DbfFile& operator=(const DbfFile&) = delete;

  // 1 when the header and the field descriptors were read completely.
  uint16_t open_flag() const { return open_; }
  const DbfHeader& header() const { return header_; }
  uint16_t field_count() const { return field_count_; }
  // Field 0 is the deletion flag; 1..field_count() in descriptor order.
  const DbfField* field(int number) const;

  // Starts a search of field `number` for key at record index start and finds the first match.
  bool FindFirst(int number, const char* key, DbfRecord& record, uint32_t start);
  // The next record (not deleted) whose field matches the key: the key's first n characters,
  // its terminating zero included, equal the n bytes of the field.
  bool FindNext(DbfRecord& record);
  // The field's bytes over its full width; empty for a field the record does not hold.
  std::string GetField(int number, const DbfRecord& record) const;
  // Index of the record after the last one read by the search.
  uint32_t current_index() const { return current_; }

 private:
  bool Matches(const DbfRecord& record) const;

  platform::DosFile* file_ = nullptr;
  DbfHeader header_;
  uint16_t field_count_ = 0;
  std::array<std::optional<DbfField>, kMaxFields + 1> fields_;
  uint16_t open_ = 0;
  uint16_t searching_ = 0;
  int search_field_ = 0;
  std::string key_;
  uint32_t current_ = 0;
};

}  // namespace ulmex
