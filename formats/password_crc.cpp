// Table-driven CRC-16/KERMIT, one half-byte at a time: two 16-entry tables instead of one of
// 256, as the registry's maintenance program computes it.
#include "formats/password_crc.h"

namespace ulmex {
namespace {

// Contribution of the low nibble (crc ^ byte) & 0x0F and of the high nibble, reflected.
constexpr uint16_t kLowNibble[16] = {0x0000, 0x1189, 0x2312, 0x329B, 0x4624, 0x57AD, 0x6536, 0x74BF,
                                     0x8C48, 0x9DC1, 0xAF5A, 0xBED3, 0xCA6C, 0xDBE5, 0xE97E, 0xF8F7};
constexpr uint16_t kHighNibble[16] = {0x0000, 0x1081, 0x2102, 0x3183, 0x4204, 0x5285, 0x6306, 0x7387,
                                      0x8408, 0x9489, 0xA50A, 0xB58B, 0xC60C, 0xD68D, 0xE70E, 0xF78F};

}  // namespace

uint16_t Crc16Kermit(const uint8_t* bytes, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    uint8_t x = static_cast<uint8_t>(crc ^ bytes[i]);
    crc = static_cast<uint16_t>((crc >> 8) ^ kLowNibble[x & 0x0F] ^ kHighNibble[x >> 4]);
  }
  return crc;
}

}  // namespace ulmex
