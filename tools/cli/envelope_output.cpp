#include "tools/cli/envelope_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "tools/cli/status_names.h"
#include "tools/cli/terminal_text.h"
#include "tools/common/json_text.h"
#include "platform/codepage.h"

namespace cli {
namespace {

std::string Text(const char* cp866) { return cp866 ? tools::DosText(cp866) : std::string(); }

// `value` with at least `width` digits, as "%0*d" writes it (a listing prints thousands).
void AppendNumber(std::string& out, int value, int width) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const int length = static_cast<int>(end - digits);
  if (length < width) out.append(static_cast<size_t>(width - length), '0');
  out.append(digits, end);
}

std::string StampText(const uint8_t (&s)[6], bool iso) {
  std::string text;
  text.reserve(20);
  if (iso) {
    AppendNumber(text, 1900 + s[2], 4), text += '-', AppendNumber(text, s[1], 2), text += '-', AppendNumber(text, s[0], 2);
    text += 'T';
  } else {
    AppendNumber(text, s[0], 2), text += '.', AppendNumber(text, s[1], 2), text += '.', AppendNumber(text, 1900 + s[2], 4);
    text += ' ';
  }
  AppendNumber(text, s[3], 2), text += ':', AppendNumber(text, s[4], 2), text += ':', AppendNumber(text, s[5], 2);
  return text;
}

// Each byte's form inside a JSON string, as nlohmann::json writes it with ensure_ascii off:
// the two-character escapes, other control characters as \u00xx, every other byte as it is.
// The code-page table also turns each byte of code page 866 into its UTF-8 form first.
struct ByteForms {
  std::array<std::array<char, 8>, 256> text{};
  std::array<uint8_t, 256> length{};
  std::array<bool, 256> plain{};  // the byte stands for itself
};

ByteForms MakeForms(bool cp866) {
  static constexpr char kHex[] = "0123456789abcdef";
  ByteForms forms;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const std::string utf8 = cp866 && b >= 0x80 ? platform::to_utf8(platform::CodePage::Cp866, std::string_view(&byte, 1))
                                                : std::string(1, byte);
    std::string escaped;
    for (char c : utf8) {
      switch (c) {
        case '"': escaped += "\\\""; break;
        case '\\': escaped += "\\\\"; break;
        case '\b': escaped += "\\b"; break;
        case '\f': escaped += "\\f"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\t': escaped += "\\t"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20)
            escaped += std::string{'\\', 'u', '0', '0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
          else
            escaped += c;
      }
    }
    const auto at = static_cast<size_t>(b);
    escaped.copy(forms.text[at].data(), std::min(escaped.size(), forms.text[at].size()));
    forms.length[at] = static_cast<uint8_t>(std::min(escaped.size(), forms.text[at].size()));
    forms.plain[at] = escaped.size() == 1 && escaped[0] == byte;
  }
  return forms;
}

const ByteForms& Cp866Forms() {
  static const ByteForms forms = MakeForms(true);
  return forms;
}
const ByteForms& Utf8Forms() {
  static const ByteForms forms = MakeForms(false);
  return forms;
}

// An envelope's JSON object written from a fixed template, laid out as a whole document prints
// it: the keys and punctuation are literal runs, only the texts of the envelope are escaped,
// runs of bytes that stand for themselves copied in one piece. Keys are given in the order a
// whole document prints them (sorted by their bytes).
class FixedJson {
 public:
  FixedJson(std::string& out, int depth) : out_(out), depth_(depth) {}

  // The line break and indent of a value `level` deeper than the object, after a comma
  // unless it is the first.
  void Line(int level, bool comma) {
    const size_t blanks = static_cast<size_t>(depth_ + level) * 2;
    if (blanks <= kLines.size() - 2) {
      out_.append(kLines.data() + (comma ? 0 : 1), blanks + (comma ? 2 : 1));
    } else {
      out_ += comma ? ",\n" : "\n";
      out_.append(blanks, ' ');
    }
  }
  // `key` is the quoted key with its ": ".
  void Key(int level, bool first, std::string_view key) { Line(level, !first), out_ += key; }

  void Int(int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
  }
  void Text(std::string_view bytes, const ByteForms& forms) {
    out_ += '"';
    const char* run = bytes.data();
    const char* const end = run + bytes.size();
    for (const char* p = run; p < end; ++p) {
      const auto b = static_cast<unsigned char>(*p);
      if (forms.plain[b]) continue;
      out_.append(run, p);
      out_.append(forms.text[b].data(), forms.length[b]);
      run = p + 1;
    }
    out_.append(run, end);
    out_ += '"';
  }
  void Dos(std::string_view cp866) { Text(cp866, Cp866Forms()); }
  void DosOrNull(const char* cp866) {
    if (cp866)
      Dos(cp866);
    else
      out_ += "null";
  }
  // A text of the program's own (a name of a status): UTF-8 already.
  void Plain(const char* utf8) { Text(utf8, Utf8Forms()); }

  // The mark is one byte of the record: shown as it is, or as U+FFFD when it is no ASCII
  // character (what a document made of the raw byte shows).
  void Mark(uint8_t mark) {
    if (mark == 0)
      out_ += "\"\"";
    else if (mark < 0x80)
      Text(std::string_view(reinterpret_cast<const char*>(&mark), 1), Utf8Forms());
    else
      out_ += "\"\xEF\xBF\xBD\"";
  }

  // "2026-03-05T10:00:00", or null for an empty stamp.
  void Stamp(const uint8_t (&s)[6]) {
    bool empty = true;
    for (uint8_t b : s) empty = empty && b == 0;
    if (empty) {
      out_ += "null";
      return;
    }
    out_ += '"';
    AppendNumber(out_, 1900 + s[2], 4), out_ += '-', AppendNumber(out_, s[1], 2), out_ += '-';
    AppendNumber(out_, s[0], 2), out_ += 'T', AppendNumber(out_, s[3], 2), out_ += ':';
    AppendNumber(out_, s[4], 2), out_ += ':', AppendNumber(out_, s[5], 2), out_ += '"';
  }

  // An address object whose braces stand at `level`.
  void Address(int level, const EMADDRESSITEM& item, const char* state_name) {
    out_ += '{';
    Key(level + 1, true, "\"address\": "), DosOrNull(item.address);
    Key(level + 1, false, "\"addressBookId\": "), Int(item.addressBookId);
    Key(level + 1, false, "\"kind\": "), Int(item.kind);
    Key(level + 1, false, "\"name\": "), DosOrNull(item.name);
    Key(level + 1, false, "\"stamp\": "), Stamp(item.stamp);
    Key(level + 1, false, "\"state\": "), Int(item.state);
    if (state_name) Key(level + 1, false, "\"state_name\": "), Plain(state_name);
    Line(level, false), out_ += '}';
  }

 private:
  // A comma, a line break and the blanks of a deep indent, of which each line's lead is cut.
  static inline const std::string kLines = ",\n" + std::string(256, ' ');

  std::string& out_;
  int depth_;
};

// date, sender, subject, files; control characters shown escaped
std::string EnvelopeFields(const EMENVELOPE& e) {
  if (HasDamagedRecord(e)) return "(damaged: the letter's record in the mailbox file cannot be read)";
  std::string files;
  if (e.files != nullptr)
    for (int i = 0; i < e.files->count; ++i) files += (i ? "," : "") + Printable(Text(e.files->items[i]->name));
  return StampText(e.stamp, false) + "  " + Printable(Text(e.sender.address)) + "  " + Printable(Text(e.subject)) +
         "  " + (files.empty() ? "-" : files);
}

}  // namespace

std::string StampLine(const uint8_t (&stamp)[6]) { return StampText(stamp, false); }

std::string EnvelopeLine(const EMENVELOPE& e) { return std::to_string(e.entryPosition) + "  " + EnvelopeFields(e); }

std::string EnvelopeLine(const EMENVELOPE& e, const ListedAs& listed) {
  return std::to_string(listed.number) + "  " + (listed.entry_kind ? std::string(listed.entry_kind) + "  " : "") +
         EnvelopeFields(e);
}

void AppendEnvelopeJson(std::string& out, const EMENVELOPE& e, int depth, const ListedAs* listed) {
  FixedJson j(out, depth);
  const size_t reference_length = e.referenceLength <= EML_REFERENCE_MAX ? e.referenceLength : EML_REFERENCE_MAX;
  out += '{';
  j.Key(1, true, "\"boxKind\": "), j.Int(e.boxKind);
  j.Key(1, false, "\"centralPosition\": "), j.Int(e.centralPosition);
  if (listed && listed->entry_kind) j.Key(1, false, "\"entryKind\": "), j.Plain(listed->entry_kind);
  j.Key(1, false, "\"entryPosition\": "), j.Int(e.entryPosition);
  j.Key(1, false, "\"files\": ");
  const int files = e.files != nullptr ? e.files->count : 0;
  if (files <= 0) {
    out += "[]";
  } else {
    out += '[';
    for (int i = 0; i < files; ++i) {
      const EMFILEITEM& f = *e.files->items[i];
      j.Line(2, i > 0), out += '{';
      j.Key(3, true, "\"flags\": "), j.Int(f.flags);
      j.Key(3, false, "\"mark\": "), j.Mark(f.mark);
      j.Key(3, false, "\"name\": "), j.DosOrNull(f.name);
      j.Key(3, false, "\"packed\": "), out += (f.flags & EML_FILE_PACKED) != 0 ? "true" : "false";
      j.Key(3, false, "\"storedFile\": "), j.DosOrNull(f.storedFile);
      j.Line(2, false), out += '}';
    }
    j.Line(1, false), out += ']';
  }
  if (listed) j.Key(1, false, "\"number\": "), j.Int(listed->number);
  j.Key(1, false, "\"recipients\": ");
  const int recipients = e.recipients != nullptr ? e.recipients->count : 0;
  if (recipients <= 0) {
    out += "[]";
  } else {
    out += '[';
    for (int i = 0; i < recipients; ++i) {
      const EMADDRESSITEM& recipient = *e.recipients->items[i];
      j.Line(2, i > 0), j.Address(2, recipient, DeliveryStateName(recipient.state));
    }
    j.Line(1, false), out += ']';
  }
  j.Key(1, false, "\"reference\": "), j.Dos(std::string_view(e.reference, reference_length));
  j.Key(1, false, "\"sender\": "), j.Address(1, e.sender, nullptr);
  j.Key(1, false, "\"size\": "), j.Int(e.size);
  j.Key(1, false, "\"stamp\": "), j.Stamp(e.stamp);
  j.Key(1, false, "\"status\": "), j.Int(e.status);
  j.Key(1, false, "\"status_name\": "), j.Plain(StatusName(e.status));
  j.Key(1, false, "\"subject\": "), j.DosOrNull(e.subject);
  j.Line(0, false), out += '}';
}

std::string EnvelopeJsonText(const EMENVELOPE& e, int depth, const ListedAs* listed) {
  std::string text;
  text.reserve(1024);
  AppendEnvelopeJson(text, e, depth, listed);
  return text;
}

nlohmann::json EnvelopeJson(const EMENVELOPE& e, const ListedAs* listed) {
  return nlohmann::json::parse(EnvelopeJsonText(e, 0, listed));
}

}  // namespace cli
