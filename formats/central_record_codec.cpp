/*
 * Writes central records in the layout that central_record_codec.h describes, and builds or
 * recognizes record heads. EncodeCentralRecord appends through a little-endian Writer and cuts
 * each text to what its length byte can count. LooksLikeRecordStart and ClosedOffHead use the same
 * head offsets 0, 2, 9, 17 and 31, so a head from ClosedOffHead is recognized when closed_off_too
 * is set.
 */
#include "formats/central_record_codec.h"

#include <cstring>

namespace envelopes {
namespace {

// Appends to the caller's vector, which must outlive the Writer; values go low byte first, so
// Long(0x01020304) appends 04 03 02 01.
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  void Byte(uint8_t value) { out_.push_back(value); }
  void Word(uint16_t value) {
    Byte(static_cast<uint8_t>(value));
    Byte(static_cast<uint8_t>(value >> 8));
  }
  void Long(uint32_t value) {
    Word(static_cast<uint16_t>(value));
    Word(static_cast<uint16_t>(value >> 16));
  }
  void Bytes(const void* data, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), bytes, bytes + count);
  }
  // A fixed-width text field: bytes up to the field's zero, then blanks.
  void Padded(const char* field, size_t width) {
    // strnlen stops at width, so a field with no zero writes exactly width bytes and no blanks; a
    // 3-character name in the 7-wide name field gives 3 bytes and 4 blanks.
    const size_t length = strnlen(field, width);
    Bytes(field, length);
    out_.insert(out_.end(), width - length, static_cast<uint8_t>(' '));
  }

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace

void EncodeCentralRecord(const MailBox& record, std::vector<uint8_t>& out) {
  Writer w(out);
  // The leading 6 is the marker and the third byte, also 6, is the stamp's length byte;
  // DecodeCentralRecord checks both.
  w.Byte(6);
  w.Byte(record.kind);
  w.Byte(6);
  w.Bytes(record.stamp.data(), record.stamp.size());
  w.Byte(kSenderNameLength);
  w.Padded(record.senderName, kSenderNameLength);
  w.Byte(kHostLength);
  w.Padded(record.senderHost, kHostLength);
  w.Long(record.size);
  w.Word(static_cast<uint16_t>(record.files.size()));
  w.Word(static_cast<uint16_t>(record.recipients.size()));
  w.Word(static_cast<uint16_t>(record.externals.size()));
  w.Long(static_cast<uint32_t>(record.position));
  const size_t subject_length = record.subject.size() < kSubjectMax ? record.subject.size() : kSubjectMax;
  w.Byte(static_cast<uint8_t>(subject_length));
  w.Bytes(record.subject.data(), subject_length);
  const size_t reference_length = record.referenceLength < kReferenceMax ? record.referenceLength : kReferenceMax;
  w.Byte(static_cast<uint8_t>(reference_length));
  w.Bytes(record.reference, reference_length);
  for (const FileItem& file : record.files) {
    w.Padded(file.name, kFileNameLength);
    w.Padded(file.extension, kExtensionLength);
    w.Bytes(file.number, kFileNumberLength);
    w.Byte(file.kind);
    w.Byte(file.flags);
    w.Byte(file.mark);
  }
  for (const AdressItem& recipient : record.recipients) {
    w.Byte(1);
    w.Padded(recipient.name, kSenderNameLength);
    w.Padded(recipient.host, kHostLength);
    w.Bytes(recipient.stamp.data(), recipient.stamp.size());
    w.Byte(recipient.state);
  }
  for (const ExtAdressItem& external : record.externals) {
    const size_t length = external.text.size() < kExternalTextMax ? external.text.size() : kExternalTextMax;
    // The length byte also counts the two reference bytes, so a 10-byte text writes 12; 253 is the
    // longest text whose sum still fits in a byte.
    w.Byte(static_cast<uint8_t>(length + 2));
    w.Word(static_cast<uint16_t>(external.reference));
    w.Bytes(external.text.data(), length);
  }
}

// Needs all 35 head bytes. The position is assembled little-endian and sign-extended through
// int32_t, so stored bytes FF FF FF FF match only at == -1.
bool LooksLikeRecordStart(const uint8_t* bytes, size_t available, int64_t at, bool closed_off_too) {
  if (available < kCentralRecordHeadSize) return false;
  const bool marker = bytes[0] == 6 || (closed_off_too && bytes[0] == kClosedOffMarker);
  if (!marker || bytes[2] != 6 || bytes[9] != kSenderNameLength || bytes[17] != kHostLength) return false;
  const uint8_t* p = bytes + kCentralRecordPositionOffset;
  const uint32_t position = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int64_t>(static_cast<int32_t>(position)) == at;
}

// Marker 0 replaces 6 and every byte except the length bytes and the position stays zero, so
// DecodeCentralRecord reads this head as damaged.
std::vector<uint8_t> ClosedOffHead(int32_t at) {
  std::vector<uint8_t> head(kCentralRecordHeadSize, 0);
  head[0] = kClosedOffMarker;
  head[2] = 6;
  head[9] = kSenderNameLength;
  head[17] = kHostLength;
  const auto position = static_cast<uint32_t>(at);
  for (int i = 0; i < 4; ++i) head[kCentralRecordPositionOffset + i] = static_cast<uint8_t>(position >> (8 * i));
  return head;
}

}  // namespace envelopes
