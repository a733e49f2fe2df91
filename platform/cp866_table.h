// Private to the platform: code page 866 character by character, and UTF-8 decoding, for
// the conversions that look at each character (transliteration, DOS names of host files).
// The table is built once from the code page's own conversion, so it cannot drift from it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::cp866_chars {

// The byte of code page 866 for a character, or nothing when the code page lacks it.
std::optional<unsigned char> byte_of(char32_t c);
// The character of a byte of code page 866.
char32_t char_of(unsigned char byte);

// The UTF-8 character at text[at]: its code point and length; nothing for a byte that does
// not start a well-formed character (a stray continuation byte, a cut or overlong sequence,
// a surrogate).
struct Decoded {
  char32_t c;
  size_t length;
};
std::optional<Decoded> decode_utf8(std::string_view text, size_t at);
// Whether the whole text is well-formed UTF-8.
bool is_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);

}  // namespace platform::cp866_chars
