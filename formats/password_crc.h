// Checksum of the user registry's hashed passwords: CRC-16/KERMIT (polynomial 0x1021 in
// reflected form 0x8408, initial value 0, input and output reflected, no final xor; check
// value 0x2189 for "123456789").
#pragma once

#include <cstddef>
#include <cstdint>

namespace ulmex {

uint16_t Crc16Kermit(const uint8_t* bytes, size_t count);
// The checksum of a password field: the 9 bytes of the blank-padded password.
inline uint16_t PasswordCrc(const uint8_t (&bytes)[9]) { return Crc16Kermit(bytes, 9); }

}  // namespace ulmex
