/*
 * Builds, on first use, a 256-entry table from code page 866 bytes to characters, and a reverse
 * map from characters to bytes. It also provides a strict UTF-8 decoder and an encoder. Bytes
 * below 0x80 map to themselves. The upper 128 bytes are converted in a single to_utf8 call, and
 * that UTF-8 is then walked with decode_utf8, one character per byte. byte_of and char_of answer
 * ASCII directly and consult the shared table only for the upper half.
 */
#include "cp866_table.h"

#include <array>
#include <unordered_map>

#include "platform/codepage.h"

namespace platform::cp866_chars {
namespace {

struct Table {
  // Indexed by byte; bytes is the reverse lookup filled from it.
  std::array<char32_t, 256> chars{};
  std::unordered_map<char32_t, unsigned char> bytes;
};

const Table& table() {
  // A function-local static, so the table is built once, on the first non-ASCII lookup, and its
  // initialization is thread-safe.
  static const Table built = [] {
    Table t;
    for (int b = 0; b < 0x80; ++b) t.chars[b] = static_cast<char32_t>(b);
    // The upper half converted in one call; every byte of the code page is a character.
    std::string upper;
    for (int b = 0x80; b < 256; ++b) upper += static_cast<char>(b);
    const std::string utf8 = to_utf8(CodePage::Cp866, upper);
    size_t at = 0;
    for (int b = 0x80; b < 256; ++b) {
      const auto decoded = decode_utf8(utf8, at);
      // A byte whose UTF-8 fails to decode gets U+FFFD, and the cursor moves one byte so the walk
      // still advances.
      t.chars[b] = decoded ? decoded->c : U'\uFFFD';
      at += decoded ? decoded->length : 1;
    }
    // emplace never overwrites, so if two bytes yield the same character (for example two U+FFFD),
    // byte_of answers the lower byte.
    for (int b = 0; b < 256; ++b) t.bytes.emplace(t.chars[b], static_cast<unsigned char>(b));
    return t;
  }();
  return built;
}

}  // namespace

std::optional<unsigned char> byte_of(char32_t c) {
  // ASCII never builds or touches the table.
  if (c < 0x80) return static_cast<unsigned char>(c);
  const auto& bytes = table().bytes;
  auto found = bytes.find(c);
  if (found == bytes.end()) return std::nullopt;
  return found->second;
}

char32_t char_of(unsigned char byte) { return byte < 0x80 ? byte : table().chars[byte]; }

std::optional<Decoded> decode_utf8(std::string_view text, size_t at) {
  if (at >= text.size()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return Decoded{lead, 1};
  size_t length = 0;
  char32_t c = 0;
  // C0 and C1 are refused because they could only spell values below 0x80. For example, "Ж" is D0
  // 96: lead D0 gives length 2 and c = 0x10, then 0x96 & 0x3F = 0x16, so c = 0x10 << 6 | 0x16 =
  // 0x416.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07;
  else return std::nullopt;
  // A sequence cut off by the end of the text fails rather than reading past it.
  if (at + length > text.size()) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  // Rejects overlong forms, such as E0 80 80 decoding to 0, which is below 0x800; it also rejects
  // values above 0x10FFFF and UTF-16 surrogates.
  const char32_t smallest = length == 2 ? 0x80 : (length == 3 ? 0x800 : 0x10000);
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return Decoded{c, length};
}

bool is_utf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto decoded = decode_utf8(text, at);
    if (!decoded) return false;
    at += decoded->length;
  }
  return true;
}

// Chooses 1 to 4 bytes by the code point's size; no range check is made here, so the caller
// supplies a valid code point.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace platform::cp866_chars
