/*
 * Reads and writes the pieces of the dictionary files (header, main record, link, external
 * addressee) through ByteSource and ByteSink. Each Read fills one local buffer with a single
 * source call, returns false when the source could not supply all of it, and then decodes the
 * numbers with GetLong. Each Write builds the whole piece in a local buffer and hands it to the
 * sink in one call. BufferSource and StringSink give in-memory ends, so a written piece can be
 * read back and compared with operator==.
 */
#include "formats/dictionary_file_format.h"

#include <algorithm>
#include <cstring>

namespace ulmex::dicfile {

namespace {

// Banner (32 bytes, blank padded) and 37 template bytes: CR LF, end-of-file mark, zeros, so
// that typing the file on a console shows the banner line alone.
constexpr char kTemplate[kMaxIdOffset] =
    "Ulmex address dictionary 1.0    "
    "\r\n\x1a";

// Assembles the bytes low first as unsigned and then casts to signed, so FF FF FF FF reads as -1.
int32_t GetLong(const uint8_t* bytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

// The inverse of GetLong: -1 is written as four 0xFF bytes.
void PutLong(uint8_t* bytes, int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

// Uses sizeof rather than the string length, so the view covers all 69 bytes, including the zeros
// that follow the literal's 35 characters.
std::string_view HeaderTemplate() { return std::string_view(kTemplate, sizeof kTemplate); }

bool BufferSource::Read(void* out, std::size_t count) {
  // at_ only ever grows by `available`, so it never passes the end. With 10 bytes left and count
  // 74, this copies 10 bytes, zeros the other 64, returns false and leaves the source at its end.
  std::size_t available = std::min(count, bytes_.size() - at_);
  std::memcpy(out, bytes_.data() + at_, available);
  std::memset(static_cast<char*>(out) + available, 0, count - available);
  at_ += available;
  return available == count;
}

void StringSink::Write(const void* bytes, std::size_t count) {
  bytes_.append(static_cast<const char*>(bytes), count);
}

// ---- header ------------------------------------------------------------------------------

bool ReadHeader(ByteSource& in, Header* header) {
  uint8_t bytes[kHeaderSize];
  if (!in.Read(bytes, sizeof bytes)) return false;
  // Only the three numbers are decoded; the banner and template bytes are skipped.
  header->maxId = GetLong(bytes + kMaxIdOffset);
  header->linkCount = GetLong(bytes + kLinkCountOffset);
  header->recordCount = GetLong(bytes + kRecordCountOffset);
  return true;
}

void WriteHeader(ByteSink& out, const Header& header) {
  // Zero-initialised so that bytes 81 to 127 stay zero; the template then overwrites bytes 0 to
  // 68.
  uint8_t bytes[kHeaderSize] = {};
  std::memcpy(bytes, kTemplate, sizeof kTemplate);
  PutLong(bytes + kMaxIdOffset, header.maxId);
  PutLong(bytes + kLinkCountOffset, header.linkCount);
  PutLong(bytes + kRecordCountOffset, header.recordCount);
  out.Write(bytes, sizeof bytes);
}

// ---- main record ---------------------------------------------------------------------------

bool ReadMainRecord(ByteSource& in, MainRecord* record) {
  uint8_t bytes[kMainRecordSize];
  if (!in.Read(bytes, sizeof bytes)) return false;
  // The length byte cuts the description; what lies after it in the field is not text.
  std::size_t length = std::min<std::size_t>(bytes[0], kDescriptionBytes);
  // Clearing first leaves zeros behind a short description, so two records read from the same
  // bytes compare equal.
  std::memset(record->description, 0, sizeof record->description);
  std::memcpy(record->description, bytes + 1, length);
  record->adrKind = bytes[50];
  record->id = GetLong(bytes + 51);
  record->flag = bytes[55];
  std::memcpy(record->reserved, bytes + 56, sizeof record->reserved);
  std::memcpy(record->name, bytes + 63, kNameBytes);
  std::memcpy(record->host, bytes + 71, kHostBytes);
  return true;
}

void WriteMainRecord(ByteSink& out, const MainRecord& record) {
  uint8_t bytes[kMainRecordSize];
  // The length byte is always written as 49, whatever length was read, so a description read with
  // a shorter length is written back as all 49 bytes.
  bytes[0] = kDescriptionBytes;
  std::memcpy(bytes + 1, record.description, kDescriptionBytes);
  bytes[50] = record.adrKind;
  PutLong(bytes + 51, record.id);
  bytes[55] = record.flag;
  std::memcpy(bytes + 56, record.reserved, sizeof record.reserved);
  // The name and host length bytes are likewise fixed at 7 and 3, since ReadMainRecord never reads
  // them.
  bytes[62] = kNameBytes;
  std::memcpy(bytes + 63, record.name, kNameBytes);
  bytes[70] = kHostBytes;
  std::memcpy(bytes + 71, record.host, kHostBytes);
  out.Write(bytes, sizeof bytes);
}

// ---- link ----------------------------------------------------------------------------------

bool ReadLink(ByteSource& in, Link* link) {
  uint8_t bytes[kLinkSize];
  if (!in.Read(bytes, sizeof bytes)) return false;
  link->groupId = GetLong(bytes);
  link->memberId = GetLong(bytes + 4);
  return true;
}

void WriteLink(ByteSink& out, const Link& link) {
  uint8_t bytes[kLinkSize];
  PutLong(bytes, link.groupId);
  PutLong(bytes + 4, link.memberId);
  out.Write(bytes, sizeof bytes);
}

// ---- external addressee --------------------------------------------------------------------

bool ReadExternal(ByteSource& in, ExternalRecord* record) {
  uint8_t head[9];
  if (!in.Read(head, sizeof head)) return false;
  record->gatewayId = GetLong(head);
  record->id = GetLong(head + 4);
  // The length byte allows 255; the address field holds 232.
  char address[255];
  // Every stored address byte is consumed, even beyond 232, so the source stays aligned on the
  // description that follows.
  if (!in.Read(address, head[8])) return false;
  record->address.assign(address, std::min<std::size_t>(head[8], kAddressMax));
  // Skips the description length byte and keeps the 49 bytes after it.
  uint8_t tail[1 + kDescriptionBytes];
  if (!in.Read(tail, sizeof tail)) return false;
  std::memcpy(record->description, tail + 1, kDescriptionBytes);
  return true;
}

void WriteExternal(ByteSink& out, const ExternalRecord& record) {
  // Sized for the longest address; only 10 + length + 49 bytes are written. A 20-byte address
  // gives 79 bytes, which is 59 + L.
  uint8_t bytes[9 + kAddressMax + 1 + kDescriptionBytes];
  PutLong(bytes, record.gatewayId);
  PutLong(bytes + 4, record.id);
  std::size_t length = std::min(record.address.size(), kAddressMax);
  bytes[8] = static_cast<uint8_t>(length);
  std::memcpy(bytes + 9, record.address.data(), length);
  bytes[9 + length] = kDescriptionBytes;
  std::memcpy(bytes + 10 + length, record.description, kDescriptionBytes);
  out.Write(bytes, 10 + length + kDescriptionBytes);
}

}  // namespace ulmex::dicfile
