/*
 * Appends to and rewrites single fixed-size entries of box files. The path-taking AppendBoxEntry
 * and AppendBoxEntryOnce open the box for update, denying other writers, and then share the
 * stream-based AppendBoxEntry, which completes a torn tail before writing. ReadBoxEntryAt and
 * ReadListedEntry read one entry through a shared open. SetListedEntryStatus reopens the box
 * SH_DENYWR, checks the entry again with AsListed and overwrites only its status byte.
 */
#include "ulmex/envelopes/box_entry_updates.h"

#include <cstdio>

#include "platform/dos_files.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/open_retry.h"
#include "formats/field_reader.h"
#include "formats/envelope_states.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

// Stream buffer sizes: small ones for one-entry appends and checks, a large one for the
// read-through in AppendBoxEntryOnce.
constexpr uint16_t kAppendBufferSize = 128;
constexpr uint16_t kCheckBufferSize = 32;
constexpr uint16_t kScanBufferSize = 4096;
// The marker of a torn tail once it has been completed into a damaged entry.
constexpr uint8_t kDamagedMarker = 0;

// Made without truncating: another program may create it and append at the same moment.
void CreateIfMissing(const std::string& path) {
  // Access mode 0 only tests that the file exists. A failed create is ignored here, because the
  // open that follows reports it.
  if (platform::access(path.c_str(), 0) == 0) return;
  const int handle = platform::sopen(path.c_str(), O_RDWR | O_CREAT | O_BINARY, SH_DENYNONE);
  if (handle >= 0) platform::close(handle);
}

// The entry must still be live, of the listed kind, inside the inclusive status range, and
// pointing at the same central record. Any change since the listing fails it.
bool AsListed(const UserBox& entry, const ListedEntry& listed) {
  return entry.marker == kEntryLive && entry.kind == listed.kind && entry.status >= listed.lowest_status &&
         entry.status <= listed.highest_status && entry.position == listed.central_position;
}

// entry_position must be a multiple of kBoxEntrySize, so a position that splits an entry is
// refused before any open.
bool PlausiblePosition(const ListedEntry& listed) {
  return listed.entry_position >= 0 && listed.entry_position % static_cast<int32_t>(kBoxEntrySize) == 0 &&
         listed.central_position >= 0;
}

}  // namespace

int32_t AppendBoxEntry(const std::string& path, const UserBox& entry, bool create) {
  // Passes an empty BeforeBoxWrite, which the stream version tests before calling it.
  return AppendBoxEntry(path, entry, create, {});
}

int32_t AppendBoxEntry(const std::string& path, const UserBox& entry, bool create, const BeforeBoxWrite& before) {
  if (path.empty()) return -1;
  if (create) CreateIfMissing(path);
  // SH_DENYWR keeps this the only writer of the box until out is destroyed. A failed open leaves a
  // non-good state, giving -1.
  ulmex::TFOstream out(path.c_str(), ulmex::TFOstream::kUpdate, kAppendBufferSize, SH_DENYWR);
  const int32_t at = out.state() == ulmex::kStreamGood ? AppendBoxEntry(out, entry, before) : -1;
  if (at < 0) ADDOEMDEBFSTR("    Entry not appended to %s", path.c_str());
  return at;
}

int32_t AppendBoxEntry(ulmex::TFOstream& box, const UserBox& entry, const BeforeBoxWrite& before) {
  // With 40-byte entries, a size of 130 gives torn 10 and torn_start 120. The marker is written at
  // 120 plus its offset, zeros follow up to 160, and the new entry goes at 160.
  box.Seek(0, SEEK_END);
  int32_t at = box.Tell();
  if (at < 0) return -1;
  const int32_t torn = at % static_cast<int32_t>(kBoxEntrySize);
  if (torn != 0) {
    const int32_t torn_start = at - torn;
    box.Seek(torn_start + kBoxEntryMarkerOffset, SEEK_SET);
    box.WriteByte(kDamagedMarker);
    for (int32_t i = kBoxEntryMarkerOffset + 1; i < static_cast<int32_t>(kBoxEntrySize); ++i) box.WriteByte(0);
    at = torn_start + static_cast<int32_t>(kBoxEntrySize);
  }
  // before sees the final position with the box held, and a refusal returns -1 before the entry is
  // written.
  if (before && !before(at)) return -1;
  WriteBoxEntry(box, entry);
  // The position counts only once Flush reports the stream good.
  return box.Flush() == ulmex::kStreamGood ? at : -1;
}

OnceAppend AppendBoxEntryOnce(const std::string& path, const UserBox& entry, bool create) {
  if (path.empty()) return OnceAppend::kFailed;
  if (create) CreateIfMissing(path);
  ulmex::TFOstream out(path.c_str(), ulmex::TFOstream::kUpdate, kAppendBufferSize, SH_DENYWR);
  if (out.state() != ulmex::kStreamGood) return OnceAppend::kFailed;
  {
    // A second, shared-read stream scans the box while out keeps the write hold. It closes at the
    // end of this block, before the append.
    ulmex::TFIstream in(path.c_str(), kScanBufferSize, SH_DENYNONE);
    // An empty box reads as ended at once.
    if (in.state() != ulmex::kStreamGood && in.state() != ulmex::kStreamEnd) return OnceAppend::kFailed;
    // The scan stops at the first read that is not good, end of file included. A deleted match
    // still counts, so a deleted entry is not appended again.
    for (UserBox there; ReadBoxEntry(in, there).state() == ulmex::kStreamGood;)
      if (there.kind == entry.kind && there.position == entry.position &&
          (there.marker == kEntryLive || there.marker == kEntryDeleted))
        return OnceAppend::kThere;
  }
  // out has been held since before the scan, so no other writer could append between the check and
  // this write.
  if (AppendBoxEntry(out, entry) < 0) {
    ADDOEMDEBFSTR("    Entry not appended to %s", path.c_str());
    return OnceAppend::kFailed;
  }
  return OnceAppend::kAppended;
}

ListedEntry IncomingEntry(int32_t entry_position, int32_t central_position) {
  // Fields in ListedEntry order: the two positions, the kind, then the inclusive status range.
  return {entry_position, central_position, kEntryIncoming, kIncomingStatusFirst, kIncomingStatusLast};
}

ListedEntry SentItemEntry(int32_t entry_position, int32_t central_position) {
  return {entry_position, central_position, kEntrySentItem, kSentItemStatusFirst, kSentItemStatusLast};
}

std::optional<UserBox> ReadBoxEntryAt(const std::string& box_path, int32_t position) {
  if (box_path.empty() || position < 0) return std::nullopt;
  ulmex::TFIstream in(box_path.c_str(), kCheckBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood) return std::nullopt;
  // A failed seek or read is judged only by the stream state after ReadBoxEntry.
  in.Seek(position, SEEK_SET);
  UserBox entry;
  ReadBoxEntry(in, entry);
  if (in.state() != ulmex::kStreamGood) return std::nullopt;
  return entry;
}

std::optional<UserBox> ReadListedEntry(const std::string& box_path, const ListedEntry& listed) {
  if (box_path.empty() || !PlausiblePosition(listed)) return std::nullopt;
  ulmex::TFIstream in(box_path.c_str(), kCheckBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood) return std::nullopt;
  in.Seek(listed.entry_position, SEEK_SET);
  UserBox entry;
  ReadBoxEntry(in, entry);
  if (in.state() != ulmex::kStreamGood || !AsListed(entry, listed)) return std::nullopt;
  return entry;
}

bool SetListedEntryStatus(const std::string& box_path, const ListedEntry& listed, uint8_t status,
                          const BeforeBoxWrite& before) {
  if (box_path.empty() || !PlausiblePosition(listed)) return false;
  // r+b keeps the contents and allows one byte to be overwritten in place. A null result means
  // OpenRetry gave up.
  ulmex::DosFilePtr box(ulmex::OpenRetry(box_path.c_str(), "r+b", SH_DENYWR));
  if (!box) return false;
  // The whole entry is read raw and decoded from memory, so the check sees the bytes as they stand
  // under this hold.
  uint8_t bytes[kBoxEntrySize];
  if (platform::fseek(box.get(), listed.entry_position, SEEK_SET) != 0 ||
      platform::fread(bytes, 1, sizeof bytes, box.get()) != sizeof bytes)
    return false;
  BufferReader reader(bytes, sizeof bytes);
  UserBox entry;
  DecodeBoxEntry(reader, entry);
  if (!AsListed(entry, listed) || (before && !before(listed.entry_position))) return false;
  // Only the status byte at kBoxEntryStatusOffset changes; the rest of the entry stays as checked.
  if (platform::fseek(box.get(), listed.entry_position + kBoxEntryStatusOffset, SEEK_SET) != 0 ||
      platform::fputc(status, box.get()) == EOF)
    return false;
  // Closing is part of success: release keeps DosFilePtr from closing the file again, and a failed
  // fclose gives false.
  return platform::fclose(box.release()) == 0;
}

}  // namespace envelopes
