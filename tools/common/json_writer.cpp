#include "tools/common/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <initializer_list>

namespace tools {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Whether a byte stands for itself in a JSON string: everything but '"', '\\' and controls.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 256; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

// A comma, a line break and the blanks of the deepest indent, of which a value's lead is cut.
constexpr size_t kMaxIndent = 64;
const std::string kLead = ",\n" + std::string(kMaxIndent * 2, ' ');

bool Plain(std::string_view text) {
  for (char c : text)
    if (!kPlain[static_cast<unsigned char>(c)]) return false;
  return true;
}

// Escapes as nlohmann::json does with ensure_ascii off: the two-character escapes, other
// control characters as \u00xx, every other byte as it is (the text is UTF-8 already).
// Runs of plain bytes are copied in one piece.
void AppendEscaped(std::string& out, std::string_view text) {
  out += '"';
  const char* const data = text.data();
  const size_t size = text.size();
  size_t from = 0;
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (kPlain[static_cast<unsigned char>(c)]) continue;
    out.append(data + from, i - from);
    from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out.append(data + from, size - from);
  out += '"';
}

// Appends the pieces with one growth of the text, copying short pieces eight bytes at a time
// (most are a few bytes: a key, a lead, a number).
void Put(std::string& out, std::initializer_list<std::string_view> pieces) {
  size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  const size_t at = out.size();
  out.resize(at + size);
  char* to = out.data() + at;
  for (std::string_view piece : pieces) {
    const char* from = piece.data();
    size_t n = piece.size();
    for (; n >= 8; n -= 8, from += 8, to += 8) std::memcpy(to, from, 8);
    for (; n > 0; --n) *to++ = *from++;
  }
}

}  // namespace

void JsonWriter::Indent(int depth) { out_.append(static_cast<size_t>(depth) * 2, ' '); }

std::string_view JsonWriter::Lead() {
  if (keyed_) {
    keyed_ = false;
    return {};
  }
  if (counts_.empty()) return {};
  const bool first = counts_.back()++ == 0;
  const size_t depth = static_cast<size_t>(depth_) + counts_.size();
  if (depth > kMaxIndent) {
    out_ += first ? "\n" : ",\n";
    Indent(static_cast<int>(depth));
    return {};
  }
  return std::string_view(kLead).substr(first ? 1 : 0, (first ? 1 : 2) + depth * 2);
}

void JsonWriter::Key(std::string_view key) {
  const std::string_view lead = Lead();
  if (Plain(key)) {
    Put(out_, {lead, "\"", key, "\": "});
  } else {
    out_.append(lead);
    AppendEscaped(out_, key);
    out_ += ": ";
  }
  keyed_ = true;
}

void JsonWriter::Open(char bracket) {
  Put(out_, {Lead(), std::string_view(&bracket, 1)});
  counts_.push_back(0);
}

void JsonWriter::Close(char bracket) {
  if (counts_.empty()) return;
  const bool empty = counts_.back() == 0;
  counts_.pop_back();
  const size_t depth = static_cast<size_t>(depth_) + counts_.size();
  if (empty) {
    out_ += bracket;
  } else if (depth <= kMaxIndent) {
    Put(out_, {std::string_view(kLead).substr(1, 1 + depth * 2), std::string_view(&bracket, 1)});
  } else {
    out_ += '\n';
    Indent(static_cast<int>(depth));
    out_ += bracket;
  }
}

void JsonWriter::String(std::string_view utf8) {
  const std::string_view lead = Lead();
  if (Plain(utf8)) {
    Put(out_, {lead, "\"", utf8, "\""});
  } else {
    out_.append(lead);
    AppendEscaped(out_, utf8);
  }
}

void JsonWriter::Int(int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  Put(out_, {Lead(), std::string_view(digits, static_cast<size_t>(end - digits))});
}

void JsonWriter::Bool(bool value) { Put(out_, {Lead(), value ? "true" : "false"}); }

void JsonWriter::Null() { Put(out_, {Lead(), "null"}); }

}  // namespace tools
