// The address dictionary's files, byte by byte: the main file (qzmail.dic: header, address
// records, group links) and the gateway files (@NAME.dic: header, external addressees).
// Reading and writing of each piece sit side by side here, apart from the code that builds
// the dictionary from them, so the format can be checked and fuzzed on its own.
//
//   header (128 bytes, both files)
//     0  32  banner, blank padded          (written from a template, never read)
//    32  37  template bytes                (written unchanged, never read)
//    69   4  MaxId at the time of writing  (signed, little-endian, as every number here)
//    73   4  number of links (main file; 0 in a gateway file)
//    77   4  number of records in this file
//    81  47  zeros
//   main record (74 bytes): description length (49), description 49, kind 1, id 4, flag 1,
//     reserved 6, name length (7), name 7, host length (3), host 3
//   link (8 bytes): group id, member id
//   external addressee (59 + L bytes): gateway id 4, id 4, L 1, address L, description
//     length (49), description 49
//
// A reader never runs past the data: each piece is read whole or reported missing, and a
// piece that is cut off counts as missing. Texts are bytes in code page 866.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ulmex::dicfile {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kBannerSize = 32;
constexpr std::size_t kTemplateSize = 37;
constexpr std::size_t kMaxIdOffset = 69;
constexpr std::size_t kLinkCountOffset = 73;
constexpr std::size_t kRecordCountOffset = 77;
constexpr std::size_t kMainRecordSize = 74;
constexpr std::size_t kLinkSize = 8;

constexpr std::size_t kDescriptionBytes = 49;
constexpr std::size_t kNameBytes = 7;
constexpr std::size_t kHostBytes = 3;
constexpr std::size_t kAddressMax = 232;

// The first 69 bytes every header is written with (banner and template).
std::string_view HeaderTemplate();

struct Header {
  int32_t maxId = 0;
  int32_t linkCount = 0;
  int32_t recordCount = 0;
};

// An individual addressee, group or gateway of the main file.
struct MainRecord {
  // As read: the first `length byte` bytes of the field, zeros after them (at most 49 kept).
  char description[kDescriptionBytes] = {};
  uint8_t adrKind = 0;
  int32_t id = 0;
  uint8_t flag = 0;
  uint8_t reserved[6] = {};
  char name[kNameBytes] = {};  // as stored; the length byte before it is not read
  char host[kHostBytes] = {};
  bool operator==(const MainRecord&) const = default;
};

struct Link {
  int32_t groupId = 0;
  int32_t memberId = 0;
  bool operator==(const Link&) const = default;
};

// An external addressee of a gateway file.
struct ExternalRecord {
  int32_t gatewayId = 0;
  int32_t id = 0;
  // The stored bytes, at most 232: a longer stored text is cut there (the record field
  // holds no more), the rest of it skipped.
  std::string address;
  char description[kDescriptionBytes] = {};  // all 49 bytes; the length byte is not read
  bool operator==(const ExternalRecord&) const = default;
};

// Where a reader takes its bytes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `out` with the next `count` bytes; false (and zeros for what is missing) when the
  // data ends first.
  virtual bool Read(void* out, std::size_t count) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const void* bytes, std::size_t count) = 0;
};

// A source over bytes in memory.
class BufferSource : public ByteSource {
 public:
  explicit BufferSource(std::string_view bytes) : bytes_(bytes) {}
  bool Read(void* out, std::size_t count) override;

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// A sink that appends to a string.
class StringSink : public ByteSink {
 public:
  void Write(const void* bytes, std::size_t count) override;
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Each Read returns false when the piece is not there whole; the value is then unusable.
bool ReadHeader(ByteSource& in, Header* header);
void WriteHeader(ByteSink& out, const Header& header);

bool ReadMainRecord(ByteSource& in, MainRecord* record);
void WriteMainRecord(ByteSink& out, const MainRecord& record);

bool ReadLink(ByteSource& in, Link* link);
void WriteLink(ByteSink& out, const Link& link);

bool ReadExternal(ByteSource& in, ExternalRecord* record);
void WriteExternal(ByteSink& out, const ExternalRecord& record);

}  // namespace ulmex::dicfile
