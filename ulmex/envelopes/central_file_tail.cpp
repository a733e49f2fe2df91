#include "ulmex/envelopes/central_file_tail.h"

#include <fcntl.h>

#include <algorithm>
#include <vector>

#include "ulmex/core/open_retry.h"
#include "formats/central_record_codec.h"
#include "formats/field_reader.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

// Bytes read back from the end at first; a record is seldom longer.
constexpr int64_t kFirstWindow = 4096;
// How far back a record that ends the file can begin.
constexpr int64_t kLongestReach = kCentralRecordMaxSize + static_cast<int64_t>(kCentralRecordHeadSize);

bool ReadAt(platform::DosFile* file, int64_t at, uint8_t* bytes, size_t count) {
  return platform::fseek(file, static_cast<long>(at), SEEK_SET) == 0 &&
         platform::fread(bytes, 1, count, file) == count;
}

// Made without truncating: another program may create it and append at the same moment.
void CreateIfMissing(const std::string& path) {
  if (platform::access(path.c_str(), 0) == 0) return;
  const int handle = platform::sopen(path.c_str(), O_RDWR | O_CREAT | O_BINARY, SH_DENYNONE);
  if (handle >= 0) platform::close(handle);
}

// Closes off the stretch from `from` to the end as one damaged record: a record cut short
// there gets the damaged marker; anything else gets a damaged record's head written over
// it. The end of what was written, where the next record may go.
std::optional<int64_t> CloseOff(platform::DosFile* file, int64_t from, int64_t size) {
  uint8_t head[kCentralRecordHeadSize] = {};
  const size_t available = static_cast<size_t>(std::min<int64_t>(size - from, kCentralRecordHeadSize));
  if (!ReadAt(file, from, head, available)) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (LooksLikeRecordStart(head, available, from, true))
    bytes.assign(1, kClosedOffMarker);
  else
    bytes = ClosedOffHead(static_cast<int32_t>(from));
  ADDDEBFSTR("    MAIL.BOX: bytes %ld to %ld are no whole record; closed off", static_cast<long>(from),
             static_cast<long>(size));
  if (platform::fseek(file, static_cast<long>(from), SEEK_SET) != 0 ||
      platform::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || platform::fflush(file) != 0)
    return std::nullopt;
  return std::max(size, from + static_cast<int64_t>(bytes.size()));
}

}  // namespace

std::optional<CentralTail> FindCentralTail(platform::DosFile* file) {
  if (platform::fseek(file, 0, SEEK_END) != 0) return std::nullopt;
  const long end = platform::ftell(file);
  if (end < 0) return std::nullopt;
  CentralTail tail;
  tail.size = end;
  if (tail.size == 0) return tail;
  // From the end backwards: the first record found that reads whole up to the end proves
  // the file whole. Failing that, the latest record found whole ends where the damage
  // begins; without one, the latest cut record begins it.
  std::optional<int64_t> whole_end, cut_start;
  int64_t looked_from = tail.size;
  std::vector<uint8_t> bytes;
  for (int64_t window = kFirstWindow;; window *= 4) {
    const int64_t start = std::max<int64_t>(0, tail.size - std::min(window, kLongestReach));
    bytes.resize(static_cast<size_t>(tail.size - start));
    if (!ReadAt(file, start, bytes.data(), bytes.size())) return std::nullopt;
    for (int64_t at = looked_from - 1; at >= start; --at) {
      const size_t offset = static_cast<size_t>(at - start);
      if (!LooksLikeRecordStart(bytes.data() + offset, bytes.size() - offset, at)) continue;
      BufferReader in(bytes.data() + offset, bytes.size() - offset);
      MailBox record;
      const RecordRead read = DecodeCentralRecord(in, record);
      if (read == RecordRead::kSound) {
        const int64_t record_end = at + static_cast<int64_t>(in.Offset());
        if (record_end == tail.size) return tail;
        if (!whole_end) whole_end = record_end;
      } else if (read == RecordRead::kCut && !whole_end && !cut_start) {
        cut_start = at;
      }
    }
    looked_from = start;
    if (start == 0 || tail.size - start >= kLongestReach) break;
  }
  std::optional<int64_t> from = whole_end ? whole_end : cut_start;
  if (!from && looked_from == 0) from = 0;  // no record at all: the file is one damaged stretch
  if (!from) return tail;
  // The head of a whole record that names another position is no crash's work: it is left
  // as it is (check reports it).
  const size_t offset = static_cast<size_t>(*from - looked_from);
  const uint8_t* head = bytes.data() + offset;
  const size_t available = bytes.size() - offset;
  const bool misplaced = available >= kCentralRecordHeadSize && head[0] == 6 && head[2] == 6 &&
                         head[9] == kSenderNameLength && head[17] == kHostLength &&
                         !LooksLikeRecordStart(head, available, *from);
  if (!misplaced) tail.cut_from = from;
  return tail;
}

bool RecordBoundaryAt(platform::DosFile* file, int64_t end) {
  if (end < 0 || platform::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = platform::ftell(file);
  if (size < 0 || end > size) return false;
  if (end == size) return true;
  uint8_t head[kCentralRecordHeadSize];
  const size_t available = static_cast<size_t>(std::min<int64_t>(size - end, kCentralRecordHeadSize));
  if (!ReadAt(file, end, head, available)) return false;
  if (available == kCentralRecordHeadSize) return LooksLikeRecordStart(head, available, end, true);
  // The start of a head only: a record being appended right now, or one cut short in its
  // head. The bytes there must be what such a head holds at `end`.
  uint8_t whole[kCentralRecordHeadSize];
  const std::vector<uint8_t> closed = ClosedOffHead(static_cast<int32_t>(end));
  std::copy(closed.begin(), closed.end(), whole);
  for (size_t i = 0; i < available; ++i) {
    const bool fixed = i == 0 || i == 2 || i == 9 || i == 17 || i >= kCentralRecordPositionOffset;
    if (i == 0 && head[0] == 6) continue;
    if (fixed && head[i] != whole[i]) return false;
  }
  return true;
}

bool RecordBoundaryAt(const std::string& path, int64_t end) {
  ulmex::DosFilePtr file(ulmex::OpenRetry(path.c_str(), "rb", SH_DENYNONE));
  return file && RecordBoundaryAt(file.get(), end);
}

CentralAppend AppendCentralRecord(const std::string& path, MailBox& record, const BeforeRecordWrite& before) {
  if (path.empty()) return CentralAppend::kFailed;
  CreateIfMissing(path);
  ulmex::DosFilePtr file(ulmex::OpenRetry(path.c_str(), "r+b", SH_DENYWR));
  if (!file) return CentralAppend::kFailed;
  const std::optional<CentralTail> tail = FindCentralTail(file.get());
  if (!tail) return CentralAppend::kFailed;
  int64_t at = tail->size;
  if (tail->cut_from) {
    const std::optional<int64_t> closed = CloseOff(file.get(), *tail->cut_from, tail->size);
    if (!closed) return CentralAppend::kFailed;
    at = *closed;
  }
  std::vector<uint8_t> bytes;
  record.position = static_cast<int32_t>(std::min<int64_t>(at, kCentralFileLimit));
  EncodeCentralRecord(record, bytes);
  if (at + static_cast<int64_t>(bytes.size()) > kCentralFileLimit) {
    ADDDEBFSTR("    MAIL.BOX is full: %ld bytes", static_cast<long>(at));
    return CentralAppend::kFull;
  }
  platform::FileIdentity identity;
  platform::handle_identity(platform::fileno(file.get()), &identity);
  if (before && !before(record.position, identity)) return CentralAppend::kFailed;
  if (platform::fseek(file.get(), static_cast<long>(at), SEEK_SET) != 0 ||
      platform::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
      platform::fflush(file.get()) != 0)
    return CentralAppend::kFailed;
  return platform::fclose(file.release()) == 0 ? CentralAppend::kAppended : CentralAppend::kFailed;
}

}  // namespace envelopes
