// Dictionary files written byte by byte from their layout, independently of the library's
// codec (only the 69 template bytes of the header, which readers ignore, are taken from it,
// so that a file the library writes back can be compared whole).
#ifndef TESTS_ULMEX_DICTIONARY_DICTIONARY_FILE_BYTES_H
#define TESTS_ULMEX_DICTIONARY_DICTIONARY_FILE_BYTES_H

#include <cstdint>
#include <string>

#include "formats/dictionary_file_format.h"

namespace ulmex::testing {

struct FileBytes {
  static std::string Long(int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
  }
  // A text in a field of the width: cut, or padded with the fill byte.
  static std::string Field(const std::string& text, std::size_t width, char fill) {
    std::string field = text.substr(0, width);
    field.append(width - field.size(), fill);
    return field;
  }

  static std::string Header(int32_t maxId, int32_t links, int32_t records) {
    return std::string(dicfile::HeaderTemplate()) + Long(maxId) + Long(links) + Long(records) + std::string(47, '\0');
  }
  // description length 49, description, kind, id, flag, reserved, 7, name, 3, host.
  static std::string MainRecord(const std::string& description, uint8_t kind, int32_t id, uint8_t flag,
                                const std::string& reserved, const std::string& name, const std::string& host) {
    return std::string(1, '\x31') + Field(description, 49, '\0') + std::string(1, static_cast<char>(kind)) + Long(id) +
           std::string(1, static_cast<char>(flag)) + Field(reserved, 6, '\0') + "\x07" + Field(name, 7, ' ') + "\x03" +
           Field(host, 3, ' ');
  }
  static std::string Link(int32_t group, int32_t member) { return Long(group) + Long(member); }
  // gateway id, id, L, address, 49, description.
  static std::string External(int32_t gatewayId, int32_t id, const std::string& address,
                              const std::string& description) {
    return Long(gatewayId) + Long(id) + std::string(1, static_cast<char>(address.size())) + address + "\x31" +
           Field(description, 49, '\0');
  }
};

}  // namespace ulmex::testing

#endif
