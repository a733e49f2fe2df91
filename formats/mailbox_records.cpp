/*
 * Constructors and helpers for the record structs: the blank-padded fields are filled and the
 * MailBox is reset through one routine. The MailBox constructor runs Release, so a new record and
 * a released one start out alike.
 */
#include "formats/mailbox_records.h"

#include <cstring>

namespace envelopes {

FileItem::FileItem() {
  SetPaddedField(name, kFileNameLength, {});
  SetPaddedField(extension, kExtensionLength, {});
  std::memset(number, 0, sizeof number);
}

AdressItem::AdressItem() {
  SetPaddedField(name, kSenderNameLength, {});
  SetPaddedField(host, kHostLength, {});
}

MailBox::MailBox() { Release(); }

void MailBox::Release() {
  kind = 0;
  stamp = {};
  std::memset(senderName, 0, sizeof senderName);
  std::memset(senderHost, 0, sizeof senderHost);
  size = 0;
  position = 0;
  subject.clear();
  // The initial reference is twelve blanks: the length a reference of this system has.
  referenceLength = 12;
  // All 18 bytes become blanks, and the zero at position 12 makes the text twelve blanks long.
  std::memset(reference, ' ', kReferenceMax);
  reference[12] = '\0';
  reference[kReferenceMax] = '\0';
  droppedReferenceBytes = 0;
  files.clear();
  recipients.clear();
  externals.clear();
}

int32_t MailBox::RecipientStampOffset(size_t k) const {
  // Counts 48 fixed bytes, then the subject, the reference and any dropped reference bytes, 20
  // bytes per file and 18 per earlier recipient. With a 10-byte subject, a 12-byte reference and
  // one file, recipient 0 sits at 48 + 10 + 12 + 20 = 90.
  return static_cast<int32_t>(48 + subject.size() + referenceLength + droppedReferenceBytes + 20 * files.size() + 18 * k);
}

std::string TrimmedField(const char* field, size_t width) {
  // Stops at a zero byte or at width, whichever comes first.
  size_t length = strnlen(field, width);
  while (length > 0 && field[length - 1] == ' ') --length;
  return std::string(field, length);
}

void SetPaddedField(char* field, size_t width, std::string_view text) {
  const size_t n = text.size() < width ? text.size() : width;
  if (n > 0) std::memcpy(field, text.data(), n);
  // The field must hold width + 1 bytes; text longer than width is cut.
  std::memset(field + n, ' ', width - n);
  field[width] = '\0';
}

}  // namespace envelopes
