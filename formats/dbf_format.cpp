/*
 * Converts the dBase file header and field descriptors between raw bytes and DbfHeader and
 * DbfField. Only the bytes these structs hold are read or written, and encoding zeroes every other
 * byte. All numbers are little-endian.
 */
#include "formats/dbf_format.h"

#include <algorithm>
#include <cstring>

namespace ulmex {
namespace {

// Reads n bytes starting from the highest one: bytes 20 01 give 0x0120, which is 288.
uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void PutLe(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

DbfHeader DecodeDbfHeader(const uint8_t (&b)[kDbfHeaderSize]) {
  DbfHeader h;
  h.version = b[0];
  std::memcpy(h.date, b + 1, 3);
  h.record_count = Le(b + 4, 4);
  h.header_length = Le(b + 8, 2);
  h.record_length = static_cast<uint16_t>(Le(b + 10, 2));
  h.flags = b[28];
  return h;
}

void EncodeDbfHeader(const DbfHeader& h, uint8_t (&b)[kDbfHeaderSize]) {
  std::memset(b, 0, sizeof b);
  b[0] = h.version;
  std::memcpy(b + 1, h.date, 3);
  PutLe(b + 4, h.record_count, 4);
  PutLe(b + 8, h.header_length, 2);
  PutLe(b + 10, h.record_length, 2);
  b[28] = h.flags;
}

DbfField DecodeDbfField(const uint8_t (&b)[kDbfDescriptorSize]) {
  DbfField f;
  const char* name = reinterpret_cast<const char*>(b);
  // The name takes up to 11 bytes and ends at the first zero. Encoding copies at most 11 bytes,
  // and the memset leaves the rest zero.
  f.name.assign(name, strnlen(name, 11));
  f.type = static_cast<char>(b[11]);
  f.offset = Le(b + 12, 4);
  f.length = b[16];
  f.decimals = b[17];
  return f;
}

void EncodeDbfField(const DbfField& f, uint8_t (&b)[kDbfDescriptorSize]) {
  std::memset(b, 0, sizeof b);
  std::memcpy(b, f.name.data(), std::min<size_t>(f.name.size(), 11));
  b[11] = static_cast<uint8_t>(f.type);
  PutLe(b + 12, f.offset, 4);
  b[16] = f.length;
  b[17] = f.decimals;
}

}  // namespace ulmex
