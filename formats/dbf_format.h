// The dBase table format of the user registry (freg.dbf), byte for byte, little-endian:
//
//   header, 32 bytes: 0 version, 1..3 date (year - 1900, month, day), 4 record count (32),
//                     8 header length = offset of the first record (16), 10 record length
//                     including the deletion flag (16), 28 table flags
//   field descriptors, 32 bytes each, ended by a byte 0x0D:
//                     0 name (11, zero-padded), 11 type, 12 offset of the field in the
//                     record (32; every descriptor must carry it), 16 length, 17 decimals
//   records at header length + i * record length: flag " " valid or "*" deleted, then the
//                     fields as fixed-width text padded with blanks.
#pragma once

#include <cstdint>
#include <string>

namespace ulmex {

constexpr size_t kDbfHeaderSize = 32;
constexpr size_t kDbfDescriptorSize = 32;
constexpr uint8_t kDbfDescriptorEnd = 0x0D;
constexpr char kDbfValid = ' ';
constexpr char kDbfDeleted = '*';

struct DbfHeader {
  uint8_t version = 0;
  uint8_t date[3] = {0, 0, 0};
  uint32_t record_count = 0;
  uint32_t header_length = 0;
  uint16_t record_length = 0;
  uint8_t flags = 0;
};

struct DbfField {
  std::string name;   // up to 11 characters
  char type = 'C';
  uint32_t offset = 0;
  uint8_t length = 0;
  uint8_t decimals = 0;
};

DbfHeader DecodeDbfHeader(const uint8_t (&bytes)[kDbfHeaderSize]);
void EncodeDbfHeader(const DbfHeader& header, uint8_t (&bytes)[kDbfHeaderSize]);
DbfField DecodeDbfField(const uint8_t (&bytes)[kDbfDescriptorSize]);
void EncodeDbfField(const DbfField& field, uint8_t (&bytes)[kDbfDescriptorSize]);

}  // namespace ulmex
