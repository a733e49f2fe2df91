#include "tools/cli/envelope_output.h"

#include <charconv>
#include <cstdio>

#include "tools/cli/status_names.h"
#include "tools/cli/terminal_text.h"
#include "tools/common/json_text.h"
#include "tools/common/json_writer.h"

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

void TextOrNull(tools::JsonWriter& w, const char* cp866) {
  if (cp866)
    w.String(tools::DosText(cp866));
  else
    w.Null();
}

// "2026-03-05T10:00:00", or null for an empty stamp.
void Stamp(tools::JsonWriter& w, const uint8_t (&stamp)[6]) {
  bool empty = true;
  for (uint8_t b : stamp) empty = empty && b == 0;
  if (empty)
    w.Null();
  else
    w.String(StampText(stamp, true));
}

// Keys in the order a whole document prints them (sorted by their bytes).
void Address(tools::JsonWriter& w, const EMADDRESSITEM& item, const char* state_name) {
  w.BeginObject();
  w.Key("address"); TextOrNull(w, item.address);
  w.Key("addressBookId"); w.Int(item.addressBookId);
  w.Key("kind"); w.Int(item.kind);
  w.Key("name"); TextOrNull(w, item.name);
  w.Key("stamp"); Stamp(w, item.stamp);
  w.Key("state"); w.Int(item.state);
  if (state_name) {
    w.Key("state_name");
    w.String(state_name);
  }
  w.EndObject();
}

// The mark is one byte of the record: shown as it is, or as U+FFFD when it is no ASCII
// character (what a document made of the raw byte shows).
std::string MarkText(uint8_t mark) {
  if (mark == 0) return {};
  return mark < 0x80 ? std::string(1, static_cast<char>(mark)) : std::string("\xEF\xBF\xBD");
}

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

std::string EnvelopeJsonText(const EMENVELOPE& e, int depth, const ListedAs* listed) {
  std::string text;
  text.reserve(1024);
  tools::JsonWriter w(text, depth);
  const size_t reference_length = e.referenceLength <= EML_REFERENCE_MAX ? e.referenceLength : EML_REFERENCE_MAX;
  w.BeginObject();
  w.Key("boxKind"); w.Int(e.boxKind);
  w.Key("centralPosition"); w.Int(e.centralPosition);
  if (listed && listed->entry_kind) {
    w.Key("entryKind"); w.String(listed->entry_kind);
  }
  w.Key("entryPosition"); w.Int(e.entryPosition);
  w.Key("files"); w.BeginArray();
  if (e.files != nullptr)
    for (int i = 0; i < e.files->count; ++i) {
      const EMFILEITEM& f = *e.files->items[i];
      w.BeginObject();
      w.Key("flags"); w.Int(f.flags);
      w.Key("mark"); w.String(MarkText(f.mark));
      w.Key("name"); TextOrNull(w, f.name);
      w.Key("packed"); w.Bool((f.flags & EML_FILE_PACKED) != 0);
      w.Key("storedFile"); TextOrNull(w, f.storedFile);
      w.EndObject();
    }
  w.EndArray();
  if (listed) {
    w.Key("number"); w.Int(listed->number);
  }
  w.Key("recipients"); w.BeginArray();
  if (e.recipients != nullptr)
    for (int i = 0; i < e.recipients->count; ++i) {
      const EMADDRESSITEM& recipient = *e.recipients->items[i];
      Address(w, recipient, DeliveryStateName(recipient.state));
    }
  w.EndArray();
  w.Key("reference"); w.String(tools::DosText(std::string_view(e.reference, reference_length)));
  w.Key("sender"); Address(w, e.sender, nullptr);
  w.Key("size"); w.Int(e.size);
  w.Key("stamp"); Stamp(w, e.stamp);
  w.Key("status"); w.Int(e.status);
  w.Key("status_name"); w.String(StatusName(e.status));
  w.Key("subject"); TextOrNull(w, e.subject);
  w.EndObject();
  return text;
}

nlohmann::json EnvelopeJson(const EMENVELOPE& e, const ListedAs* listed) {
  return nlohmann::json::parse(EnvelopeJsonText(e, 0, listed));
}

}  // namespace cli
