// Central records (MAIL.BOX, LMAIL.BOX) one after another, as a listing walks the file.
// A sound record written back reads back sound and equal, and is the very bytes it was read
// from unless the file held more than the record keeps (a reference beyond 18 bytes) or a
// text field with a zero byte inside (written blank-padded).
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "formats/central_record_codec.h"
#include "formats/field_reader.h"

namespace {

using envelopes::MailBox;

bool Padded(const char* field, size_t width) { return strnlen(field, width) == width; }

// True when the text fields hold no zero before their width, so they write back unchanged.
bool FieldsWriteBackAsRead(const MailBox& record) {
  if (!Padded(record.senderName, envelopes::kSenderNameLength) || !Padded(record.senderHost, envelopes::kHostLength))
    return false;
  for (const auto& file : record.files)
    if (!Padded(file.name, envelopes::kFileNameLength) || !Padded(file.extension, envelopes::kExtensionLength))
      return false;
  for (const auto& recipient : record.recipients)
    if (recipient.format != 1 || !Padded(recipient.name, envelopes::kSenderNameLength) ||
        !Padded(recipient.host, envelopes::kHostLength))
      return false;
  return record.droppedReferenceBytes == 0;
}

void CheckSame(const MailBox& a, const MailBox& b) {
  FUZZ_CHECK(a.kind == b.kind && a.stamp == b.stamp && a.size == b.size && a.position == b.position);
  FUZZ_CHECK(a.subject == b.subject);
  FUZZ_CHECK(a.referenceLength == b.referenceLength &&
             std::memcmp(a.reference, b.reference, a.referenceLength) == 0);
  FUZZ_CHECK(a.files.size() == b.files.size() && a.recipients.size() == b.recipients.size() &&
             a.externals.size() == b.externals.size());
  for (size_t i = 0; i < a.files.size(); ++i) {
    FUZZ_CHECK(std::memcmp(a.files[i].number, b.files[i].number, envelopes::kFileNumberLength) == 0);
    FUZZ_CHECK(a.files[i].kind == b.files[i].kind && a.files[i].flags == b.files[i].flags &&
               a.files[i].mark == b.files[i].mark);
  }
  for (size_t i = 0; i < a.recipients.size(); ++i)
    FUZZ_CHECK(a.recipients[i].stamp == b.recipients[i].stamp && a.recipients[i].state == b.recipients[i].state);
  for (size_t i = 0; i < a.externals.size(); ++i)
    FUZZ_CHECK(a.externals[i].reference == b.externals[i].reference && a.externals[i].text == b.externals[i].text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  envelopes::BufferReader in(data, size);
  while (!in.Failed() && in.Offset() < size) {
    const size_t start = in.Offset();
    MailBox record;
    const auto read = envelopes::DecodeCentralRecord(in, record);
    FUZZ_CHECK(in.Offset() <= size);
    if (read == envelopes::RecordRead::kDamaged) {
      FUZZ_CHECK(record.kind == 0 && record.files.empty() && record.recipients.empty() && record.externals.empty());
      break;
    }
    if (read != envelopes::RecordRead::kSound) break;

    std::vector<uint8_t> written;
    envelopes::EncodeCentralRecord(record, written);
    if (FieldsWriteBackAsRead(record))
      FUZZ_CHECK(written.size() == in.Offset() - start && std::memcmp(written.data(), data + start, written.size()) == 0);
    envelopes::BufferReader again(written.data(), written.size());
    MailBox reread;
    FUZZ_CHECK(envelopes::DecodeCentralRecord(again, reread) == envelopes::RecordRead::kSound);
    FUZZ_CHECK(again.Offset() == written.size());
    CheckSame(record, reread);
    // Receipts rewrite a recipient's stamp and state in place at this offset.
    for (size_t k = 0; k < reread.recipients.size(); ++k) {
      const size_t at = static_cast<size_t>(reread.RecipientStampOffset(k));
      FUZZ_CHECK(at + 7 <= written.size());
      FUZZ_CHECK(std::memcmp(written.data() + at, reread.recipients[k].stamp.data(), 6) == 0);
      FUZZ_CHECK(written[at + 6] == reread.recipients[k].state);
    }
  }
  return 0;
}
