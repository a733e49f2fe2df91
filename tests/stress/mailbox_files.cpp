/*
 * Decodes the post office's mailbox files straight from their raw bytes: central records, fixed
 * 13-byte box entries, stored file names, and stamps as text. A small little-endian cursor, Bytes,
 * feeds DecodeRecord, which says whether the record at an offset is whole, cut off by the end of
 * the data, or malformed. ReadCentralFile calls DecodeRecord at successive offsets and indexes
 * good records by offset. It marks unreadable stretches as damage, scanning forward for the next
 * byte where a whole record holds its own position. ReadBoxFile reads fixed-size entries and notes
 * any leftover tail.
 */
#include "mailbox_files.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace stress {
namespace {

namespace fs = std::filesystem;

// Little-endian reading with a bounds flag: reading past the end sets `cut`.
class Bytes {
 public:
  // Holds a reference to data, so the string must outlive the reader; at may already lie past the
  // end, in which case the first read sets cut.
  Bytes(const std::string& data, size_t at) : data_(data), at_(at) {}
  bool cut = false;
  size_t at() const { return at_; }
  // Past the end this returns 0 and sets cut instead of throwing, so a caller can read a whole
  // record and test cut once.
  uint8_t U8() {
    if (at_ >= data_.size()) {
      cut = true;
      return 0;
    }
    return static_cast<uint8_t>(data_[at_++]);
  }
  uint16_t U16() {
    // The low byte is read in its own statement so the two reads happen in data order; bytes 34 12
    // give 0x1234.
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | U8() << 8);
  }
  uint32_t U32() {
    uint32_t value = 0;
    // Each byte shifts by 8*i, low byte first; a read past the end adds zeros and leaves cut set.
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(U8()) << (8 * i);
    return value;
  }
  std::string Text(size_t n) {
    // A short read jumps to the end and returns empty, so every later read also fails and cut
    // stays set.
    if (at_ + n > data_.size()) {
      cut = true;
      at_ = data_.size();
      return {};
    }
    std::string text = data_.substr(at_, n);
    at_ += n;
    return text;
  }
  Stamp TakeStamp() {
    Stamp stamp{};
    for (uint8_t& b : stamp) b = U8();
    return stamp;
  }

 private:
  const std::string& data_;
  size_t at_;
};

// Trims trailing spaces and NUL bytes only, for fixed-width name fields; leading blanks stay.
std::string CutBlanks(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

enum class Read { kWhole, kCut, kBad };

// On anything but kWhole, why gets the reason. A failure counts as kCut whenever some read ran
// past the end, even if the tripped check was about content, so a record truncated by the end of
// the data is told apart from garbage.
Read DecodeRecord(const std::string& data, size_t at, CentralRecord& record, std::string& why) {
  Bytes in(data, at);
  // Cleared first so a failed read leaves no fields from an earlier record.
  record = {};
  record.offset = static_cast<int64_t>(at);
  const auto bad = [&](const std::string& what) {
    why = what;
    return in.cut ? Read::kCut : Read::kBad;
  };
  if (in.U8() != 6) return bad("marker is not 6");
  record.kind = in.U8();
  if (in.U8() != 6) return bad("stamp length is not 6");
  record.stamp = in.TakeStamp();
  if (in.U8() != 7) return bad("name length is not 7");
  record.sender = CutBlanks(in.Text(7));
  if (in.U8() != 3) return bad("host length is not 3");
  record.sender_host = CutBlanks(in.Text(3));
  record.size = in.U32();
  const auto files = static_cast<int16_t>(in.U16()), recipients = static_cast<int16_t>(in.U16());
  const auto externals = static_cast<int16_t>(in.U16());
  record.position = static_cast<int32_t>(in.U32());
  // Checked before the counts drive the loops, since a truncated header makes them meaningless.
  if (in.cut) return bad("cut short");
  if (files < 0 || recipients < 0 || externals < 0) return bad("negative count");
  const uint8_t subject_length = in.U8();
  if (subject_length > 250) return bad("subject longer than 250");
  record.subject = in.Text(subject_length);
  // The reference's length byte comes directly before it and is not limited beyond its 255.
  record.reference = in.Text(in.U8());
  // Each loop stops at the first overrun; the cut check after the loops then reports the record as
  // cut.
  for (int i = 0; i < files && !in.cut; ++i) {
    FileEntry file;
    file.name = CutBlanks(in.Text(8));
    file.extension = CutBlanks(in.Text(3));
    file.number = in.Text(6);
    file.kind = in.U8();
    file.flags = in.U8();
    file.mark = in.U8();
    record.files.push_back(file);
  }
  for (int i = 0; i < recipients && !in.cut; ++i) {
    RecipientEntry to;
    in.U8();  // format
    to.name = CutBlanks(in.Text(7));
    to.host = CutBlanks(in.Text(3));
    to.stamp = in.TakeStamp();
    to.state = in.U8();
    record.recipients.push_back(to);
  }
  for (int i = 0; i < externals && !in.cut; ++i) {
    const uint8_t length = in.U8();
    // The length includes the two-byte field read next, so below 2 the remaining size would wrap
    // around.
    if (length < 2) return bad("external entry shorter than its header");
    in.U16();
    // External entries are skipped; only their count is kept.
    in.Text(length - 2u);
  }
  record.external_count = externals;
  if (in.cut) return bad("cut short by the end of the file");
  // The length spans from the start to the last byte consumed, which the caller uses to step to
  // the next record.
  record.length = static_cast<int64_t>(in.at() - at);
  return Read::kWhole;
}

}  // namespace

// Returns nullptr when no record starts at offset; the pointer lasts only while records is
// unchanged.
const CentralRecord* CentralFile::At(int64_t offset) const {
  auto found = index.find(offset);
  return found == index.end() ? nullptr : &records[found->second];
}

CentralFile ReadCentralFile(const std::string& bytes) {
  CentralFile file;
  file.size = static_cast<int64_t>(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    CentralRecord record;
    std::string why;
    Read read = DecodeRecord(bytes, at, record, why);
    // A record that decodes but holds another position counts as damage; a record at offset 120
    // holding 80 is rejected.
    if (read == Read::kWhole && record.position != static_cast<int64_t>(at)) {
      read = Read::kBad;
      why = "holds the position " + std::to_string(record.position);
    }
    if (read == Read::kWhole) {
      // A record holding its own position inside this one: this one ran on into it.
      size_t inner = at + 1;
      for (; inner < at + static_cast<size_t>(record.length); ++inner) {
        CentralRecord probe;
        std::string ignored;
        if (bytes[inner] == 6 && DecodeRecord(bytes, inner, probe, ignored) == Read::kWhole &&
            probe.position == static_cast<int64_t>(inner))
          break;
      }
      const bool overlap = inner < at + static_cast<size_t>(record.length);
      if (overlap)
        file.overlaps.push_back({static_cast<int64_t>(at), static_cast<int64_t>(inner),
                                 "runs into the record at " + std::to_string(inner)});
      // On an overlap the walk resumes at the inner record instead of skipping past it, so the
      // inner record is read as well.
      at = overlap ? inner : at + static_cast<size_t>(record.length);
      // Indexed before the move, while record.offset is still intact.
      file.index.emplace(record.offset, file.records.size());
      file.records.push_back(std::move(record));
      continue;
    }
    // Scan byte by byte for the next offset where a whole record holds that offset as its
    // position; with none, the damage runs to the end of the data.
    size_t next = at + 1;
    for (; next < bytes.size(); ++next) {
      CentralRecord probe;
      std::string ignored;
      if (bytes[next] == 6 && DecodeRecord(bytes, next, probe, ignored) == Read::kWhole &&
          probe.position == static_cast<int64_t>(next))
        break;
    }
    file.damage.push_back({static_cast<int64_t>(at), static_cast<int64_t>(next), why});
    at = next;
  }
  return file;
}

BoxFile ReadBoxFile(const std::string& bytes) {
  BoxFile box;
  size_t at = 0;
  // Each entry is 13 bytes: kind, marker, six-byte stamp, four-byte position, status.
  for (; at + 13 <= bytes.size(); at += 13) {
    Bytes in(bytes, at);
    BoxEntry entry;
    entry.offset = static_cast<int64_t>(at);
    entry.kind = in.U8();
    entry.marker = in.U8();
    entry.stamp = in.TakeStamp();
    entry.position = static_cast<int32_t>(in.U32());
    entry.status = in.U8();
    // A multimap, because several entries may name the same record position.
    box.by_position.emplace(entry.position, box.entries.size());
    box.entries.push_back(entry);
  }
  // Bytes left when the size is not a multiple of 13; 30 bytes give two entries and a tail of 4.
  box.partial_tail = static_cast<int64_t>(bytes.size() - at);
  return box;
}

std::string ReadBytes(const fs::path& path) {
  // Binary mode, so NUL bytes and line ends arrive unchanged.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::set<std::string> StoredFileNumbers(const fs::path& directory) {
  std::set<std::string> numbers;
  std::error_code error;
  // A failure to open the directory goes into error instead of throwing, leaving the set empty.
  for (const auto& item : fs::directory_iterator(directory, error)) {
    std::string name = item.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Matches the lowered name as 'm', six characters and '.fil', eleven in all; the six are not
    // checked to be digits. M000123.FIL gives 000123.
    if (name.size() == 11 && name[0] == 'm' && name.substr(7) == ".fil") numbers.insert(name.substr(1, 6));
  }
  return numbers;
}

std::string StampText(const Stamp& s) {
  char text[32];
  // The year byte is added to 1900; snprintf truncates rather than overruns if a value is wider
  // than its field.
  std::snprintf(text, sizeof text, "%02u.%02u.%04u %02u:%02u:%02u", s[0], s[1], 1900u + s[2], s[3], s[4], s[5]);
  return text;
}

}  // namespace stress
