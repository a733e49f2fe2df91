#include "tools/cli/terminal_text.h"

#include <cstdio>

namespace cli {
namespace {

// The escape of a control character (C0, DEL, or C1 given as its code point), or nothing.
std::string Escape(unsigned code) {
  switch (code) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\v': return "\\v";
    case 0x1B: return "\\e";
    default: break;
  }
  char text[8];
  if (code < 0x20 || code == 0x7F)
    std::snprintf(text, sizeof text, "\\x%02X", code);
  else if (code >= 0x80 && code <= 0x9F)
    std::snprintf(text, sizeof text, "\\u%04X", code);
  else
    return {};
  return text;
}

// Walks the text: `control` is told each control character (its escape and position) and
// may stop the walk by returning false; everything else is copied to `out` when given.
template <typename OnControl>
void Walk(std::string_view utf8, std::string* out, OnControl control) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    unsigned code = 0xFFFF;
    size_t width = 1;
    if (byte < 0x20 || byte == 0x7F) {
      code = byte;
    } else if (byte == 0xC2 && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[i + 1]);
      if (next >= 0x80 && next <= 0x9F) code = next, width = 2;
    }
    const std::string escaped = code == 0xFFFF ? std::string() : Escape(code);
    if (!escaped.empty()) {
      if (!control(escaped)) return;
      if (out) *out += escaped;
      i += width - 1;
    } else if (out) {
      *out += utf8[i];
    }
  }
}

}  // namespace

std::string Printable(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  Walk(utf8, &out, [](const std::string&) { return true; });
  return out;
}

std::string FirstControl(std::string_view utf8) {
  std::string first;
  Walk(utf8, nullptr, [&](const std::string& escaped) {
    first = escaped;
    return false;
  });
  return first;
}

bool HasDamagedRecord(const EMENVELOPE& envelope) { return envelope.stamp[0] == 0; }

}  // namespace cli
