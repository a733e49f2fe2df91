// The end of MAIL.BOX, where every new central record goes, and the bounds of one record.
//
// A sender killed in the middle of its append leaves the start of a record at the end of
// MAIL.BOX. Appended straight after it, the next record would be read as part of the cut
// one: the cut record's recipient marks would then land in the next record's bytes. So,
// with MAIL.BOX held against other writers, the append first finds where the last whole
// record ends and marks a cut record behind it as damaged (its first byte 0): the damage
// stays with the cut record, and the new record starts on its own.
//
// The last whole record is found from the end of the file, not from its start: a record
// names its own position, so the head of the last one is found by reading back a few
// kilobytes (see LooksLikeRecordStart), whatever the size of MAIL.BOX.
//
// Positions in MAIL.BOX and in the boxes are signed 32-bit: a record that would not end
// below 2 GiB is refused, with a message that the administrator must compact MAIL.BOX.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/dos_files.h"
#include "platform/file_identity.h"
#include "formats/mailbox_records.h"

namespace envelopes {

// The highest byte position a record of MAIL.BOX may reach (exclusive end).
constexpr int64_t kCentralFileLimit = INT32_MAX;

struct CentralTail {
  int64_t size = 0;
  // Where the stretch after the last whole record begins, when the file does not end with
  // a whole record (a record cut short, or bytes that are no record).
  std::optional<int64_t> cut_from;
};

// The end of the open file and whether it ends in a whole record; nothing when it cannot be
// read.
std::optional<CentralTail> FindCentralTail(platform::DosFile* file);

// Whether `end` is the end of the file or the start of a record that stands there: the
// bounds a record read from the file must keep before anything is written into it.
bool RecordBoundaryAt(platform::DosFile* file, int64_t end);

// The same on MAIL.BOX by its path, read shared; false when it cannot be read.
bool RecordBoundaryAt(const std::string& path, int64_t end);

enum class CentralAppend { kAppended, kFailed, kFull };

// Appends the record at the end of MAIL.BOX (made when missing), held SH_DENYWR, after
// closing off a cut tail; record.position becomes its position. `before` is told that
// position, and which file MAIL.BOX is, before the first byte is written and may stop the
// append (kFailed). kFull, with nothing written, when the record would reach past
// kCentralFileLimit.
using BeforeRecordWrite = std::function<bool(int32_t position, const platform::FileIdentity& file)>;
CentralAppend AppendCentralRecord(const std::string& path, MailBox& record, const BeforeRecordWrite& before);

}  // namespace envelopes
