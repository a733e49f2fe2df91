/*
 * Implements the record setters and the text forms used for lookups and display. Each setter that
 * changes a looked-up field brackets the change with BeginKeyChange and EndKeyChange, so the
 * record leaves its owning list's indexes under the old key and joins them again under the new
 * one. Fixed fields are written through CopyText, which cuts at the first zero and at the width
 * and zeros the rest. Name and host are also upper-cased and blank padded. FieldKey and AddressKey
 * build the same folded forms that the list indexes compare.
 */
#include "ulmex/addressbook/address_records.h"

#include <cstring>

#include "ulmex/addressbook/address_list.h"
#include "formats/text_scan.h"

namespace ulmex {

namespace {

// Folds only ASCII a–z; every other byte, code page 866 letters included, passes unchanged.
char UpperLatin(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A view can hold embedded zeros, so each text is cut here to match the C string it will become in
// a field.
std::string_view UpToZero(std::string_view text) {
  std::size_t zero = text.find('\0');
  return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// Copies the text up to its first zero into a fixed field of the width, then zeros.
void CopyText(char* field, std::size_t width, std::string_view text) {
  // For example, "ab\0cd" with width 7 gives "ab", and a 60-byte text with width 49 keeps its
  // first 49 bytes. The field must hold width + 1 bytes, because the memset also clears the
  // terminator slot.
  text = UpToZero(text).substr(0, std::min(UpToZero(text).size(), width));
  std::memset(field, 0, width + 1);
  std::memcpy(field, text.data(), text.size());
}

// Upper-cased Latin letters, blanks from the first zero to the width, zero after it.
void SetField(char* field, std::size_t width, std::string_view text) {
  CopyText(field, width, text);
  // Only the first width bytes are folded; the terminating zero is left as it is.
  for (std::size_t i = 0; i < width; ++i) field[i] = UpperLatin(field[i]);
}

void FillBlanks(char* field, std::size_t width) {
  // Padding starts at the current end, so "AB" in a 7-wide field becomes "AB" followed by five
  // blanks and a zero; a field that is already full is only terminated again.
  std::size_t i = std::strlen(field);
  for (; i < width; ++i) field[i] = ' ';
  field[width] = '\0';
}

}  // namespace

TBaseAdr::TBaseAdr() { kind = kKindBaseAdr; }

TBaseAdr::~TBaseAdr() { LeaveOwner(); }

void TBaseAdr::LeaveOwner() {
  if (owner_) owner_->Forget(this);
}

void TBaseAdr::BeginKeyChange() {
  // Unindex has to run while the old key is still in the field, so it comes before the change; a
  // record in no list skips both steps.
  if (owner_) owner_->Unindex(this);
}

void TBaseAdr::EndKeyChange() {
  if (owner_) owner_->Index(this);
}

void TBaseAdr::SetId(int32_t id) {
  BeginKeyChange();
  id_ = id;
  EndKeyChange();
}

void TBaseAdr::SetDescription(std::string_view text) {
  BeginKeyChange();
  CopyText(description_, kDescriptionWidth, text);
  EndKeyChange();
}

void TBaseAdr::SetDescriptionBytes(std::string_view bytes) {
  BeginKeyChange();
  // Unlike SetDescription, bytes after an embedded zero are kept, so the field can be written back
  // exactly as the file held it.
  std::memset(description_, 0, sizeof description_);
  std::memcpy(description_, bytes.data(), std::min(bytes.size(), kDescriptionWidth));
  EndKeyChange();
}

TAddresse::TAddresse() { kind = kKindAddresse; }

TAddresse::~TAddresse() { LeaveOwner(); }

void TAddresse::SetName(std::string_view text) {
  BeginKeyChange();
  SetField(name_, kNameWidth, text);
  FillBlanks(name_, kNameWidth);
  EndKeyChange();
}

void TAddresse::SetHost(std::string_view text) {
  // Not bracketed, because the host is not one of the keys the list indexes (id, name,
  // description, address).
  SetField(host_, kHostWidth, text);
  FillBlanks(host_, kHostWidth);
}

void TAddresse::BlankFill() {
  // Bracketed because blank filling changes the name, which is an index key.
  BeginKeyChange();
  FillBlanks(name_, kNameWidth);
  FillBlanks(host_, kHostWidth);
  EndKeyChange();
}

TExtAddresse::TExtAddresse() {
  kind = kKindExtAddresse;
  adrKind = akExternal;
}

TExtAddresse::~TExtAddresse() { LeaveOwner(); }

void TExtAddresse::SetAddress(std::string_view text) {
  BeginKeyChange();
  CopyText(address_, kAddressWidth, text);
  EndKeyChange();
}

std::string MailName(const char* name, const char* host) {
  if (!name) name = "";
  if (!host) host = "";
  // Both parts are trimmed, so a name "AB" with five trailing blanks and a host "x" with two
  // trailing blanks give "AB.X".
  std::string text = TrimmedRight(name);
  text += '.';
  text += TrimmedRight(host);
  for (char& c : text) c = UpperLatin(c);
  return text;
}

std::string TrimmedRight(std::string_view text) {
  std::string copy(UpToZero(text));
  TrimRight(copy.data());
  // Building the result from c_str() ends it at the first zero in the buffer, so a zero written in
  // place by the trim shortens the text.
  return copy.c_str();
}

std::string ExternalDisplayText(const TExtAddresse& record) {
  // Without a known gateway the text is only the address, with no separator.
  if (!record.gateway) return record.address();
  return MailName(record.gateway->name(), record.gateway->host()) + "\\" + record.address();
}

std::string FieldKey(std::string_view text, std::size_t width) {
  std::string key(UpToZero(text));
  for (char& c : key) c = UpperLatin(c);
  // Padding matches the blank-filled name field: "ab" with width 7 gives "AB" plus five blanks. A
  // longer text is not cut, so it matches no stored field.
  if (key.size() < width) key.append(width - key.size(), ' ');
  return key;
}

std::string AddressKey(std::string_view text) {
  text = UpToZero(text);
  // Cut at 232 bytes like SetAddress, so a longer typed text still matches the stored, truncated
  // field.
  std::string key(text.substr(0, std::min(text.size(), kAddressWidth)));
  for (char& c : key) c = UpperLatin(c);
  return key;
}

}  // namespace ulmex
