// Central record (MailBox), variable length, little-endian. F, R, X are the entry counts,
// L the subject length, N the reference length:
//
//   0 marker 6 | 1 record kind | 2 stamp length 6 | 3 stamp (6)
//   9 name length 7 | 10 sender name (7, blank-padded) | 17 host length 3 | 18 host (3)
//   21 size (u32) | 25 F (i16) | 27 R (i16) | 29 X (i16) | 31 position of the record (i32)
//   35 L | 36 subject (L, no terminator) | 36+L N | 37+L reference (N, no terminator)
//   then F file entries of 20 bytes: name 8, extension 3, number 6, kind, flags, mark
//   then R recipient entries of 18 bytes: format 1, name 7, host 3, stamp 6, state
//   then X external entries: T+2, reference (i16), text (T)
//
// The stamp and state of recipient k lie at the record position + 48 + L + N + 20F + 18k.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/mailbox_records.h"

namespace envelopes {

constexpr size_t kCentralRecordFixedSize = 37;
constexpr size_t kFileEntrySize = 20;
constexpr size_t kRecipientEntrySize = 18;
constexpr size_t kSubjectMax = 250;
constexpr size_t kExternalTextMax = 253;  // its length byte holds T + 2
constexpr int32_t kCentralRecordKindOffset = 1;
constexpr int32_t kCentralRecordPositionOffset = 31;
// Bytes from a record's start up to and including its position field.
constexpr size_t kCentralRecordHeadSize = 35;
// The most bytes one record can take: every count at its largest, every text at its longest.
constexpr int64_t kCentralRecordMaxSize =
    37 + 250 + 255 + 32767 * static_cast<int64_t>(20 + 18 + 3 + 253);

// Marker of a record closed off as damaged (a record cut short by a crash): it reads as
// damaged and keeps its extent to itself.
constexpr uint8_t kClosedOffMarker = 0;

// Whether the bytes hold the head of a record that stands at `at`: the length bytes of its
// stamp, name and host as written, and its position field naming `at`. Records carry their
// own position, so this tells where a record begins without reading the file from its start.
// `closed_off_too`: a head with the marker kClosedOffMarker counts as well.
bool LooksLikeRecordStart(const uint8_t* bytes, size_t available, int64_t at, bool closed_off_too = false);

// The head of a record closed off as damaged, standing at `at`.
std::vector<uint8_t> ClosedOffHead(int32_t at);

// Appends the encoding of `record` to `out`. A subject longer than 250 bytes is cut to 250
// and an external text longer than 253 to 253, so that every length fits its byte and the
// record reads back.
void EncodeCentralRecord(const MailBox& record, std::vector<uint8_t>& out);

enum class RecordRead {
  kSound,    // every check passed and every field was there
  kDamaged,  // a check failed: the record came back released
  kCut,      // the reader ran dry inside the record: it holds the entries read in full
};

// Reads one record. A wrong marker, stamp, name or host length byte, a subject longer than
// 250 bytes, a negative entry count or an external length byte below 2 leaves the record
// released (kind 0, no entries). References longer than 18 keep their first 18 characters.
template <typename In>
RecordRead DecodeCentralRecord(In& in, MailBox& record) {
  record.Release();
  auto damaged = [&record] {
    record.Release();
    return RecordRead::kDamaged;
  };
  if (in.Byte() != 6) return damaged();
  record.kind = in.Byte();
  if (in.Byte() != 6) return damaged();
  in.Bytes(record.stamp.data(), record.stamp.size());
  if (in.Byte() != kSenderNameLength) return damaged();
  in.Bytes(record.senderName, kSenderNameLength);
  record.senderName[kSenderNameLength] = '\0';
  if (in.Byte() != kHostLength) return damaged();
  in.Bytes(record.senderHost, kHostLength);
  record.senderHost[kHostLength] = '\0';
  record.size = in.Long();
  const auto file_count = static_cast<int16_t>(in.Word());
  const auto recipient_count = static_cast<int16_t>(in.Word());
  const auto external_count = static_cast<int16_t>(in.Word());
  record.position = static_cast<int32_t>(in.Long());
  const uint8_t subject_length = in.Byte();
  if (subject_length > kSubjectMax) return damaged();
  if (file_count < 0 || recipient_count < 0 || external_count < 0) return damaged();
  record.subject.resize(subject_length);
  in.Bytes(record.subject.data(), subject_length);
  const uint8_t stored_reference = in.Byte();
  char reference[256];
  in.Bytes(reference, stored_reference);
  record.referenceLength = stored_reference < kReferenceMax ? stored_reference : kReferenceMax;
  record.droppedReferenceBytes = static_cast<uint8_t>(stored_reference - record.referenceLength);
  std::memcpy(record.reference, reference, record.referenceLength);
  std::memset(record.reference + record.referenceLength, 0, sizeof record.reference - record.referenceLength);
  if (in.Failed()) return RecordRead::kCut;

  // A failed read ends the record: it keeps the entries read in full, so a cut record with
  // large counts costs no more than the bytes it holds.
  for (int16_t i = 0; i < file_count; ++i) {
    FileItem file;
    in.Bytes(file.name, kFileNameLength);
    in.Bytes(file.extension, kExtensionLength);
    in.Bytes(file.number, kFileNumberLength);
    file.kind = in.Byte();
    file.flags = in.Byte();
    file.mark = in.Byte();
    if (in.Failed()) return RecordRead::kCut;
    record.files.push_back(file);
  }
  for (int16_t i = 0; i < recipient_count; ++i) {
    AdressItem recipient;
    recipient.format = in.Byte();
    in.Bytes(recipient.name, kSenderNameLength);
    in.Bytes(recipient.host, kHostLength);
    in.Bytes(recipient.stamp.data(), recipient.stamp.size());
    recipient.state = in.Byte();
    if (in.Failed()) return RecordRead::kCut;
    record.recipients.push_back(recipient);
  }
  for (int16_t i = 0; i < external_count; ++i) {
    const uint8_t length = in.Byte();
    if (in.Failed()) return RecordRead::kCut;
    if (length < 2) return damaged();
    ExtAdressItem external;
    external.reference = static_cast<int16_t>(in.Word());
    external.text.resize(length - 2u);
    in.Bytes(external.text.data(), external.text.size());
    if (in.Failed()) return RecordRead::kCut;
    record.externals.push_back(std::move(external));
  }
  return RecordRead::kSound;
}

}  // namespace envelopes
