/*
 * Opens a dBase table read only, loads its header and field descriptors, and then scans the
 * records in order for a field equal to a key. The constructor sets open_ only when the descriptor
 * list ended properly and the record length is nonzero. FindFirst sets up the search state.
 * FindNext continues from current_, and GetField reads fields out of the records it fills.
 */
#include "formats/dbf_file.h"

#include <cstring>

namespace ulmex {

DbfFile::DbfFile(const char* path) {
  file_ = platform::_fsopen(path, "rb", SH_DENYNONE);
  if (!file_) return;
  uint8_t head[kDbfHeaderSize];
  if (platform::fread(head, 1, sizeof head, file_) != sizeof head) {
    platform::fclose(file_);
    file_ = nullptr;
    return;
  }
  header_ = DecodeDbfHeader(head);
  // Slot 0 describes the leading deletion byte, offset 0 and length 1, so that byte can be
  // searched or read like any field.
  fields_[0] = DbfField{"FDELETE", 'C', 0, 1, 0};
  bool complete = false;
  // Each descriptor's first byte is read alone, so the end marker is found without reading past
  // it; filling all 255 slots also counts as complete.
  for (int slot = 1; slot <= kMaxFields; ++slot) {
    uint8_t descriptor[kDbfDescriptorSize];
    if (platform::fread(descriptor, 1, 1, file_) != 1) break;
    if (descriptor[0] == kDbfDescriptorEnd) {
      complete = true;
      break;
    }
    if (platform::fread(descriptor + 1, 1, kDbfDescriptorSize - 1, file_) != kDbfDescriptorSize - 1) break;
    fields_[slot] = DecodeDbfField(descriptor);
    field_count_ = static_cast<uint16_t>(slot);
    if (slot == kMaxFields) complete = true;
  }
  if (!complete || platform::ferror(file_) || header_.record_length == 0) {
    platform::fclose(file_);
    file_ = nullptr;
    return;
  }
  open_ = 1;
}

DbfFile::~DbfFile() {
  if (file_) platform::fclose(file_);
}

const DbfField* DbfFile::field(int number) const {
  // A negative number, one above 255, or a slot no descriptor filled gives null.
  if (number < 0 || number > kMaxFields || !fields_[number]) return nullptr;
  return &*fields_[number];
}

bool DbfFile::FindFirst(int number, const char* key, DbfRecord& record, uint32_t start) {
  search_field_ = number;
  key_ = key ? key : "";
  current_ = start;
  searching_ = 1;
  return FindNext(record);
}

bool DbfFile::Matches(const DbfRecord& record) const {
  const DbfField* f = field(search_field_);
  // A descriptor that places the field outside the record matches nothing (summed in 64
  // bits: an offset near 4 GB plus the length would wrap around to a small number).
  if (!f || uint64_t{f->offset} + f->length > record.size()) return false;
  // The key with its terminating zero: a shorter key never equals the field's bytes.
  for (size_t i = 0; i < f->length; ++i) {
    const char k = i < key_.size() ? key_[i] : '\0';
    if (record[f->offset + i] != k) return false;
  }
  return true;
}

bool DbfFile::FindNext(DbfRecord& record) {
  if (!open_ || !searching_) return false;
  record.assign(header_.record_length, ' ');
  // The file offset is header length plus index times record length, in 64 bits: header 65, length
  // 20, index 3 gives 125. Offsets above INT32_MAX end the search.
  const uint64_t position = header_.header_length + static_cast<uint64_t>(current_) * header_.record_length;
  if (position > static_cast<uint64_t>(INT32_MAX) || platform::fseek(file_, static_cast<long>(position), SEEK_SET) != 0)
    return false;
  while (current_ < header_.record_count) {
    // A short read ends the search. current_ advances before the match check, so the next FindNext
    // resumes after the record just returned.
    if (platform::fread(record.data(), 1, record.size(), file_) != record.size()) return false;
    ++current_;
    if (record[0] != kDbfDeleted && Matches(record)) return true;
  }
  return false;
}

std::string DbfFile::GetField(int number, const DbfRecord& record) const {
  const DbfField* f = field(number);
  if (!f || uint64_t{f->offset} + f->length > record.size()) return {};
  return std::string(record.data() + f->offset, f->length);
}

}  // namespace ulmex
