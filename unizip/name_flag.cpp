#include "name_flag.h"

#include <cstdint>

#include "platform/dos_files.h"

namespace unizip {
namespace {

constexpr uint16_t kUtf8NameFlag = 0x0800;
constexpr long kEndRecordSize = 22;     // end of central directory, without a comment
constexpr long kZip64LocatorSize = 20;  // zip64 end of central directory locator
constexpr uint32_t kNoOffset = 0xFFFFFFFF;

bool read_at(int handle, long offset, void* buffer, unsigned length) {
  return platform::lseek(handle, offset, SEEK_SET) == offset &&
         platform::read(handle, buffer, length) == static_cast<int>(length);
}

uint64_t little_endian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// Clears the flag in the two flag bytes at offset, after checking the record's signature.
bool clear_flag_at(int handle, long record, uint32_t signature, long flag_offset) {
  unsigned char bytes[4];
  if (!read_at(handle, record, bytes, 4) || little_endian(bytes, 4) != signature) return false;
  if (!read_at(handle, record + flag_offset, bytes, 2)) return false;
  const uint16_t flags = static_cast<uint16_t>(little_endian(bytes, 2) & ~kUtf8NameFlag);
  bytes[0] = static_cast<unsigned char>(flags & 0xFF);
  bytes[1] = static_cast<unsigned char>(flags >> 8);
  return platform::lseek(handle, record + flag_offset, SEEK_SET) == record + flag_offset &&
         platform::write(handle, bytes, 2) == 2;
}

}  // namespace

bool clear_utf8_name_flag(int handle) {
  const long size = platform::lseek(handle, 0, SEEK_END);
  if (size < kEndRecordSize) return false;
  unsigned char end[kEndRecordSize];
  if (!read_at(handle, size - kEndRecordSize, end, sizeof end) || little_endian(end, 4) != 0x06054B50) return false;
  uint64_t directory = little_endian(end + 16, 4);
  if (directory == kNoOffset) {
    // A zip64 archive: the locator before the end record names the zip64 end record, which
    // holds the directory's offset.
    unsigned char locator[kZip64LocatorSize];
    const long at = size - kEndRecordSize - kZip64LocatorSize;
    if (at < 0 || !read_at(handle, at, locator, sizeof locator) || little_endian(locator, 4) != 0x07064B50)
      return false;
    unsigned char zip64_end[56];
    const uint64_t zip64_at = little_endian(locator + 8, 8);
    if (zip64_at > static_cast<uint64_t>(at) || !read_at(handle, static_cast<long>(zip64_at), zip64_end, sizeof zip64_end) ||
        little_endian(zip64_end, 4) != 0x06064B50)
      return false;
    directory = little_endian(zip64_end + 48, 8);
  }
  if (directory >= static_cast<uint64_t>(size)) return false;
  return clear_flag_at(handle, 0, 0x04034B50, 6) && clear_flag_at(handle, static_cast<long>(directory), 0x02014B50, 8);
}

}  // namespace unizip
