// The post office's mailbox files read straight from their bytes, without the library:
// central records of MAIL.BOX (and LMAIL.BOX), 13-byte box entries, and the names of the
// stored files. The stress test judges what the tools did by this reading alone.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace stress {

using Stamp = std::array<uint8_t, 6>;  // day, month, year - 1900, hour, minute, second

struct FileEntry {
  std::string name, extension;  // blanks cut
  std::string number;           // six digits of m<nnnnnn>.fil
  uint8_t kind = 0, flags = 0, mark = 0;
  bool packed() const { return (flags & 1) != 0; }
};

struct RecipientEntry {
  std::string name, host;  // blanks cut
  Stamp stamp{};
  uint8_t state = 0;
};

// One central record as it lies in the file.
struct CentralRecord {
  int64_t offset = 0;  // where it begins
  int64_t length = 0;  // bytes it takes
  uint8_t kind = 0;    // 11 written, 13 all done, 14 closed (MAIL.BOX); 10, 19 (LMAIL.BOX)
  Stamp stamp{};
  std::string sender, sender_host;
  uint32_t size = 0;
  int32_t position = 0;  // the position the record holds for itself
  std::string subject;   // DOS code page, as stored
  std::string reference;
  std::vector<FileEntry> files;
  std::vector<RecipientEntry> recipients;
  int external_count = 0;
};

// A stretch of the file that holds no readable record.
struct Damage {
  int64_t from = 0, to = 0;  // byte range [from, to)
  std::string what;
};

struct CentralFile {
  std::vector<CentralRecord> records;
  std::vector<Damage> damage;
  // Records that read on into a record standing inside them (a record cut short with the
  // next one written behind its bytes): [the record, the one inside).
  std::vector<Damage> overlaps;
  int64_t size = 0;
  std::map<int64_t, size_t> index;  // offset -> record
  const CentralRecord* At(int64_t offset) const;
};

// Walks the file from its start; past a stretch that is no record the walk picks up at the
// next offset where a whole record lies that holds that offset as its own position. A record
// inside another one that holds its own position is read too (the outer one is an overlap).
CentralFile ReadCentralFile(const std::string& bytes);

struct BoxEntry {
  int64_t offset = 0;
  uint8_t kind = 0, marker = 0;  // marker 6 live, 'D' deleted
  Stamp stamp{};
  int32_t position = 0;
  uint8_t status = 0;
  bool live() const { return marker == 6; }
  bool deleted() const { return marker == 'D'; }
};

struct BoxFile {
  std::vector<BoxEntry> entries;
  int64_t partial_tail = 0;                    // bytes of an entry cut short at the end
  std::multimap<int32_t, size_t> by_position;  // record position -> entry
};

BoxFile ReadBoxFile(const std::string& bytes);

std::string ReadBytes(const std::filesystem::path& path);  // "" when missing
// Six-digit numbers of the files m<nnnnnn>.fil in a directory (any case).
std::set<std::string> StoredFileNumbers(const std::filesystem::path& directory);
std::string StampText(const Stamp& stamp);

}  // namespace stress
