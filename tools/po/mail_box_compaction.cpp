#include "tools/po/mail_box_compaction.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/dos_files.h"
#include "tools/po/dos_file_access.h"
#include "formats/compaction_switch.h"
#include "formats/box_entry_codec.h"
#include "formats/central_record_codec.h"
#include "formats/field_reader.h"
#include "ulmex/ulmex.h"

namespace po {
namespace {

using envelopes::kBoxEntrySize;

constexpr size_t kReadChunk = 16u << 20;
constexpr size_t kWriteChunk = 8u << 20;
constexpr int32_t kEntryPositionOffset = 8;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

void PutLe32(uint8_t* p, int32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// MAIL.LOC held open, denied to everybody: no workstation logs on while it is held.
class PostOfficeHold {
 public:
  explicit PostOfficeHold(const std::string& mail_dir) : path_(DosJoin(mail_dir, "MAIL.LOC")) {
    handle_ = DosHandle(platform::sopen(path_.c_str(), O_RDWR | O_CREAT | O_BINARY, SH_DENYRW, S_IREAD | S_IWRITE));
    if (handle_.get() < 0)
      throw ToolError("the post office is held by another program (" + NameForMessages(path_) +
                      " is open): another compaction or the mail application runs");
  }
  ~PostOfficeHold() {
    handle_ = DosHandle();
    platform::unlink(path_.c_str());
  }
  PostOfficeHold(const PostOfficeHold&) = delete;
  PostOfficeHold& operator=(const PostOfficeHold&) = delete;

 private:
  std::string path_;
  DosHandle handle_;
};

// Users whose presence file is held open: logged on. A presence file nobody holds is a
// leftover of a workstation that died, and is deleted.
void RefuseWhileLoggedOn(const std::string& mail_dir) {
  std::vector<std::string> present;
  for (const std::string& file : ListDosFiles(mail_dir, "*.LOC")) {
    if (Upper(file) == "MAIL.LOC") continue;
    const std::string path = DosJoin(mail_dir, file);
    platform::unlink(path.c_str());
    if (DosExists(path)) present.push_back(file.substr(0, file.find('.')));
  }
  if (present.empty()) return;
  std::string names;
  for (const std::string& name : present) names += (names.empty() ? "" : ", ") + name;
  throw ToolError("logged on: " + names + "; every workstation must log off before MAIL.BOX is compacted");
}

// A file read front to back in large pieces, with the bytes ahead of a position at hand.
class ForwardReader {
 public:
  explicit ForwardReader(const std::string& dos_path) : path_(dos_path) {
    file_ = DosHandle(platform::sopen(dos_path.c_str(), O_RDONLY | O_BINARY, SH_DENYWR));
    if (file_.get() < 0) throw ToolError("cannot read " + NameForMessages(dos_path));
    size_ = platform::lseek(file_.get(), 0, SEEK_END);
    platform::lseek(file_.get(), 0, SEEK_SET);
    if (size_ < 0) throw ToolError("cannot read " + NameForMessages(dos_path));
  }
  int64_t size() const { return size_; }

  // The bytes from `at` on, at least `want` of them unless the file ends first; `at` never
  // goes back.
  const uint8_t* From(int64_t at, size_t want, size_t& available) {
    const int64_t wanted_end = std::min<int64_t>(size_, at + static_cast<int64_t>(want));
    if (wanted_end > base_ + static_cast<int64_t>(buffer_.size())) {
      const size_t drop = static_cast<size_t>(at - base_);
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(drop));
      base_ = at;
      const size_t target = want + kReadChunk;
      while (buffer_.size() < target && base_ + static_cast<int64_t>(buffer_.size()) < size_) {
        const size_t old = buffer_.size();
        buffer_.resize(target);
        const int n = platform::read(file_.get(), buffer_.data() + old, static_cast<unsigned>(target - old));
        if (n <= 0) {
          buffer_.resize(old);
          throw ToolError("cannot read " + NameForMessages(path_));
        }
        buffer_.resize(old + static_cast<size_t>(n));
      }
    }
    available = static_cast<size_t>(base_ + static_cast<int64_t>(buffer_.size()) - at);
    return buffer_.data() + (at - base_);
  }

 private:
  std::string path_;
  DosHandle file_;
  int64_t size_ = 0;
  int64_t base_ = 0;
  std::vector<uint8_t> buffer_;
};

// A new file written in large pieces, committed before it is closed.
class NewFile {
 public:
  explicit NewFile(std::string dos_path) : path_(std::move(dos_path)) {
    file_ = DosHandle(platform::sopen(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, SH_DENYRW,
                                      S_IREAD | S_IWRITE));
    if (file_.get() < 0) throw ToolError("cannot create " + NameForMessages(path_));
  }
  void Write(const uint8_t* bytes, size_t count) {
    pending_.insert(pending_.end(), bytes, bytes + count);
    written_ += static_cast<int64_t>(count);
    if (pending_.size() >= kWriteChunk) Flush();
  }
  int64_t written() const { return written_; }
  void Commit() {
    Flush();
    if (platform::commit(file_.get()) != 0) throw ToolError("cannot write " + NameForMessages(path_));
    file_ = DosHandle();
  }

 private:
  void Flush() {
    size_t done = 0;
    while (done < pending_.size()) {
      const int n = platform::write(file_.get(), pending_.data() + done, static_cast<unsigned>(pending_.size() - done));
      if (n <= 0) throw ToolError("cannot write " + NameForMessages(path_));
      done += static_cast<size_t>(n);
    }
    pending_.clear();
  }

  std::string path_;
  DosHandle file_;
  std::vector<uint8_t> pending_;
  int64_t written_ = 0;
};

struct BoxFile {
  std::string name;
  std::string bytes;
};

// Every file of box entries: the boxes and the entries waiting for a user's log-on.
std::vector<BoxFile> ReadBoxFiles(const std::string& mail_dir) {
  std::vector<BoxFile> boxes;
  std::set<std::string> seen;
  for (const char* pattern : {"*.BOX", "*.ADD", "*.ADM"})
    for (const std::string& file : ListDosFiles(mail_dir, pattern)) {
      if (Upper(file) == "MAIL.BOX" || !seen.insert(Upper(file)).second) continue;
      boxes.push_back({file, ReadDosFile(DosJoin(mail_dir, file))});
    }
  return boxes;
}

// An entry whose letter is over for its box: received or deleted by the recipient, a sent
// item or receipt closed. Nothing lists it or acts on it any more.
bool Done(const uint8_t* entry) {
  const uint8_t kind = entry[0], status = entry[envelopes::kBoxEntryStatusOffset];
  return status == EML_STATUS_DELETED || status == EML_STATUS_CLOSED ||
         (kind != envelopes::kEntrySentItem && status == EML_STATUS_RECEIVED);
}

bool Live(const uint8_t* entry) { return entry[1] == envelopes::kEntryLive && !Done(entry); }

// A live entry: the position of the record it points at, and where it stands (its box's
// index and its offset in the box).
struct LiveEntry {
  int32_t position;
  uint32_t box;
  size_t offset;
  bool operator<(const LiveEntry& other) const { return position < other.position; }
};

// The live entries of every box, by the position they point at.
std::vector<LiveEntry> LiveReferences(const std::vector<BoxFile>& boxes) {
  std::vector<LiveEntry> live;
  for (size_t b = 0; b < boxes.size(); ++b)
    for (size_t at = 0; at + kBoxEntrySize <= boxes[b].bytes.size(); at += kBoxEntrySize) {
      const auto* entry = reinterpret_cast<const uint8_t*>(boxes[b].bytes.data() + at);
      if (Live(entry)) live.push_back({Le32(entry + kEntryPositionOffset), static_cast<uint32_t>(b), at});
    }
  std::stable_sort(live.begin(), live.end());
  return live;
}

bool Referenced(const std::vector<LiveEntry>& live, int32_t position) {
  return std::binary_search(live.begin(), live.end(), LiveEntry{position, 0, 0});
}

// Whether the letter of a record is over and nothing needs the record any more.
bool Droppable(const envelopes::MailBox& record, int32_t position, const std::vector<LiveEntry>& live,
               const std::set<std::string>& stored) {
  if (record.kind != envelopes::kRecordDone && record.kind != envelopes::kRecordClosed) return false;
  if (Referenced(live, position)) return false;
  for (const envelopes::FileItem& file : record.files)
    if (stored.count("M" + std::string(file.number, strnlen(file.number, envelopes::kFileNumberLength)) + ".FIL"))
      return false;
  return true;
}

using PositionMap = std::vector<std::pair<int32_t, int32_t>>;  // old -> new, by old

std::optional<int32_t> NewPosition(const PositionMap& moved, int32_t old) {
  auto it = std::lower_bound(moved.begin(), moved.end(), std::make_pair(old, INT32_MIN));
  if (it == moved.end() || it->first != old) return std::nullopt;
  return it->second;
}

// Walks MAIL.BOX and writes the records that stay into `out`; the old and new positions of
// each one that stays.
PositionMap CopyRecordsThatStay(const std::string& mail_box, NewFile& out,
                                const std::vector<LiveEntry>& live,
                                const std::set<std::string>& stored, std::vector<int32_t>& dropped,
                                CompactionReport& report) {
  ForwardReader in(mail_box);
  report.bytes_before = in.size();
  PositionMap moved;
  const size_t reach = static_cast<size_t>(envelopes::kCentralRecordMaxSize);
  int64_t at = 0;
  while (at < in.size()) {
    size_t available = 0;
    const uint8_t* bytes = in.From(at, reach, available);
    envelopes::BufferReader reader(bytes, available);
    envelopes::MailBox record;
    if (envelopes::DecodeCentralRecord(reader, record) == envelopes::RecordRead::kSound && record.position == at) {
      ++report.records_before;
      const size_t length = reader.Offset();
      if (!Droppable(record, static_cast<int32_t>(at), live, stored)) {
        const auto position = static_cast<int32_t>(out.written());
        uint8_t field[4];
        PutLe32(field, position);
        const size_t field_at = envelopes::kCentralRecordPositionOffset;
        out.Write(bytes, field_at);
        out.Write(field, sizeof field);
        out.Write(bytes + field_at + sizeof field, length - field_at - sizeof field);
        moved.emplace_back(static_cast<int32_t>(at), position);
        ++report.records_after;
      } else {
        dropped.push_back(static_cast<int32_t>(at));
      }
      at += static_cast<int64_t>(length);
      continue;
    }
    // No record here: the stretch up to the next whole record is dropped.
    ++report.damaged_stretches;
    for (++at; at < in.size(); ++at) {
      const uint8_t* next = in.From(at, reach, available);
      if (!envelopes::LooksLikeRecordStart(next, available, at)) continue;
      envelopes::BufferReader probe(next, available);
      envelopes::MailBox found;
      if (envelopes::DecodeCentralRecord(probe, found) == envelopes::RecordRead::kSound) break;
    }
  }
  report.bytes_after = out.written();
  return moved;
}

}  // namespace

CompactionReport CompactPostOffice(const PostOfficePaths& paths) {
  CompactionReport report;
  const std::string& mail_dir = paths.mail_dir;
  const PostOfficeHold hold(mail_dir);
  RefuseWhileLoggedOn(mail_dir);
  report.finished_cut_switch = ulmex::CompactionSwitchPending(mail_dir);
  if (!ulmex::FinishCompactionSwitch(mail_dir))
    throw ToolError("a compaction cut off earlier cannot be finished: a file of " + NameForMessages(mail_dir) +
                    " is held open or cannot be written");

  const std::vector<BoxFile> boxes = ReadBoxFiles(mail_dir);
  const std::vector<LiveEntry> live = LiveReferences(boxes);
  std::set<std::string> stored;
  for (const std::string& file : ListDosFiles(paths.stored_files(), "m*.fil")) stored.insert(Upper(file));

  const std::string new_dir = DosJoin(mail_dir, ulmex::kCompactNewDir);
  if (platform::mkdir(new_dir.c_str()) != 0) throw ToolError("cannot create " + NameForMessages(new_dir));
  std::vector<std::string> switched;
  try {
    NewFile records(DosJoin(new_dir, "MAIL.BOX"));
    std::vector<int32_t> dropped;  // in order
    const PositionMap moved = CopyRecordsThatStay(paths.mail_box(), records, live, stored, dropped, report);
    records.Commit();
    switched.emplace_back("MAIL.BOX");
    for (const LiveEntry& entry : live)
      if (!NewPosition(moved, entry.position))
        throw ToolError("the entry of " + boxes[entry.box].name + " at byte " + std::to_string(entry.offset) +
                        " points at " + std::to_string(entry.position) +
                        ", where no whole record of MAIL.BOX begins: nothing was changed (see ulmex-po check)");

    for (const BoxFile& box : boxes) {
      std::string bytes = box.bytes;
      for (size_t at = 0; at + kBoxEntrySize <= bytes.size(); at += kBoxEntrySize) {
        auto* entry = reinterpret_cast<uint8_t*>(bytes.data() + at);
        const int32_t position = Le32(entry + kEntryPositionOffset);
        if (const std::optional<int32_t> now = NewPosition(moved, position))
          PutLe32(entry + kEntryPositionOffset, *now);
        else if (entry[1] == envelopes::kEntryLive && std::binary_search(dropped.begin(), dropped.end(), position))
          entry[1] = envelopes::kEntryDeleted;  // done, and its record is gone: it names no record any more
      }
      if (bytes == box.bytes) continue;
      NewFile out(DosJoin(new_dir, box.name));
      out.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      out.Commit();
      switched.push_back(box.name);
      ++report.boxes_rewritten;
    }
    if (report.records_after == report.records_before && report.damaged_stretches == 0) {
      ulmex::FinishCompactionSwitch(mail_dir);  // nothing to switch: the build is deleted
      return report;
    }
    if (platform::commit_directory(new_dir.c_str()) != 0) throw ToolError("cannot write " + NameForMessages(new_dir));
    // Somebody who logged on meanwhile would see the files change under a listing.
    RefuseWhileLoggedOn(mail_dir);
    const std::string journal = DosJoin(new_dir, "JOURNAL");
    NewFile journal_file(journal);
    const std::string text = ulmex::CompactionJournalText(switched);
    journal_file.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    journal_file.Commit();
  } catch (...) {
    ulmex::FinishCompactionSwitch(mail_dir);  // no journal yet: the build is deleted
    throw;
  }
  // The decision: from here on the switch is finished, now or by the next compact or log-on.
  const std::string journal = DosJoin(mail_dir, ulmex::kCompactJournal);
  if (platform::rename(DosJoin(new_dir, "JOURNAL").c_str(), journal.c_str()) != 0 ||
      platform::commit_directory(mail_dir.c_str()) != 0) {
    ulmex::FinishCompactionSwitch(mail_dir);
    throw ToolError("cannot write " + NameForMessages(journal) + ": nothing was changed");
  }
  if (!ulmex::FinishCompactionSwitch(mail_dir))
    throw ToolError("the new files could not all be put in place (a file is held open): the next compact or "
                    "log-on finishes it");
  return report;
}

}  // namespace po
