#include "tools/common/json_writer.h"

#include <charconv>

namespace tools {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Whether a byte stands for itself in a JSON string: everything but '"', '\\' and controls.
bool Plain(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

// Escapes as nlohmann::json does with ensure_ascii off: the two-character escapes, other
// control characters as \u00xx, every other byte as it is (the text is UTF-8 already).
// Runs of plain bytes are copied in one piece.
void AppendEscaped(std::string& out, std::string_view text) {
  out += '"';
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (Plain(static_cast<unsigned char>(c))) continue;
    out.append(text.data() + from, i - from);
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
  out.append(text.data() + from, text.size() - from);
  out += '"';
}

}  // namespace

void JsonWriter::Indent(int depth) { out_.append(static_cast<size_t>(depth) * 2, ' '); }

void JsonWriter::BeforeValue() {
  if (keyed_) {
    keyed_ = false;
    return;
  }
  if (counts_.empty()) return;
  out_ += counts_.back()++ == 0 ? "\n" : ",\n";
  Indent(depth_ + static_cast<int>(counts_.size()));
}

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  AppendEscaped(out_, key);
  out_ += ": ";
  keyed_ = true;
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  counts_.push_back(0);
}

void JsonWriter::Close(char bracket) {
  if (counts_.empty()) return;
  const bool empty = counts_.back() == 0;
  counts_.pop_back();
  if (!empty) {
    out_ += '\n';
    Indent(depth_ + static_cast<int>(counts_.size()));
  }
  out_ += bracket;
}

void JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  AppendEscaped(out_, utf8);
}

void JsonWriter::Int(int64_t value) {
  BeforeValue();
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

}  // namespace tools
