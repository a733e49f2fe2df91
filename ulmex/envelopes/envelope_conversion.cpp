/*
 * Translates envelopes between the interface form and the stored records. EnvelopeToMailBox builds
 * a central record with blank-padded, upper-cased sender and file fields, and folds each external
 * addressee into a gateway recipient entry plus an external item that points at it by one-based
 * index. EnvelopeToUserBox builds the matching box entry. EnvelopeFromRecords reverses the record,
 * rebuilding sender, files and, depending on box kind and user type, recipients. SplitAddress and
 * MailName are the two directions of the NAME.HOST\external address text.
 */
#include "ulmex/envelopes/envelope_conversion.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/envelope_records.h"
#include "formats/envelope_states.h"

namespace envelopes {
namespace {

using envelope_records::AppendAddressItem;
using envelope_records::AppendFileItem;
using envelope_records::CopyText;

// Only ASCII a to z change, so code-page letters and other bytes pass through unchanged.
char UpperLatin(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperLatin(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperLatin(c);
  return out;
}

// File-name part of a path: after the last "\", "/" or drive colon.
std::string_view BaseName(std::string_view path) {
  // "C:\DOCS\a.txt" gives "a.txt" and "C:x" gives "x"; a path without any separator is returned
  // whole.
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Name and extension of a file name; the extension without its dot.
void SplitFileName(std::string_view path, std::string_view& stem, std::string_view& extension) {
  const std::string_view base = BaseName(path);
  // The last dot splits, so "a.b.txt" gives stem "a.b" and extension "txt", while "name." gives an
  // empty extension.
  const size_t dot = base.rfind('.');
  stem = dot == std::string_view::npos ? base : base.substr(0, dot);
  extension = dot == std::string_view::npos ? std::string_view{} : base.substr(dot + 1);
}

// The letter's own files are told apart by their name QZMAIL and their extension.
uint8_t FileKind(const char* padded_name, const char* padded_extension) {
  // Name and extension are compared in their padded form, so "QZMAIL" must be followed by two
  // blanks and "CC" by one; every other name or extension is an ordinary file.
  if (std::strcmp(padded_name, "QZMAIL  ") != 0) return kFileOrdinary;
  if (std::strcmp(padded_extension, "TXT") == 0) return kFileLetterText;
  if (std::strcmp(padded_extension, "CC ") == 0) return kFileCopyList;
  if (std::strcmp(padded_extension, "RMK") == 0) return kFileRemark;
  return kFileOrdinary;
}

void SetFileName(FileItem& file, std::string_view path) {
  std::string_view stem, extension;
  SplitFileName(path, stem, extension);
  // DOS names carry no case: the entry holds them in capitals.
  SetPaddedField(file.name, kFileNameLength, UpperLatin(stem.substr(0, kFileNameLength)));
  // A missing extension is stored as a blank, which TrimmedField later reads as empty.
  SetPaddedField(file.extension, kExtensionLength,
                 extension.empty() ? std::string(" ") : UpperLatin(extension.substr(0, kExtensionLength)));
}

FileItem FileEntryFor(const EMFILEITEM& item) {
  FileItem file;
  // A null name is taken as empty, giving a blank name field.
  SetFileName(file, item.name != nullptr ? item.name : "");
  if (item.storedFile != nullptr) {
    // mNNNNNN.fil: the six digits after the "m" of the stored file's own name.
    const std::string_view stored = BaseName(item.storedFile);
    // Up to kFileNumberLength characters after the first one are copied as they stand; a stored
    // name of one character or none leaves the number as the default FileItem holds it.
    const std::string_view digits = stored.size() > 1 ? stored.substr(1, kFileNumberLength) : std::string_view{};
    if (!digits.empty()) std::memcpy(file.number, digits.data(), digits.size());
  }
  // The kind is judged on the padded, upper-cased fields, so "qzmail.txt" also counts as the
  // letter text.
  file.kind = FileKind(file.name, file.extension);
  file.flags = item.flags;
  file.mark = item.mark;
  return file;
}

AdressItem RecipientEntryFor(const AddressParts& parts, const EMADDRESSITEM& item) {
  AdressItem recipient;
  recipient.format = 1;
  SetPaddedField(recipient.name, kSenderNameLength, parts.name);
  SetPaddedField(recipient.host, kHostLength, parts.host);
  std::memcpy(recipient.stamp.data(), item.stamp, recipient.stamp.size());
  recipient.state = item.state;
  return recipient;
}

EMADDRESSITEM* NewAddress(const std::string& text, uint8_t kind) {
  EMADDRESSITEM* item = envelope_records::NewAddressItem();
  item->address = CopyText(text.c_str());
  item->name = CopyText(text.c_str());
  item->kind = kind;
  return item;
}

}  // namespace

// "abc.de\x.y" gives name "ABC", host "DE" and external "x.y": the external part is cut off first,
// so a dot in it is never taken as the host separator. A null address gives three empty parts, and
// a local part without a dot is all name.
AddressParts SplitAddress(const char* address) {
  AddressParts parts;
  if (address == nullptr) return parts;
  const std::string_view text(address);
  const size_t backslash = text.find('\\');
  const std::string_view local = text.substr(0, backslash);
  // The dot that separates name and host belongs to the part before the external address.
  const size_t dot = local.find('.');
  parts.name = UpperLatin(local.substr(0, dot).substr(0, kSenderNameLength));
  if (dot != std::string_view::npos) parts.host = UpperLatin(local.substr(dot + 1).substr(0, kHostLength));
  if (backslash != std::string_view::npos) parts.external = std::string(text.substr(backslash + 1));
  return parts;
}

std::string RecordFileName(const char* path) {
  FileItem file;
  SetFileName(file, path != nullptr ? path : "");
  // A file without an extension was stored as a blank, which trims to empty, so no "." is
  // appended.
  const std::string extension = TrimmedField(file.extension, kExtensionLength);
  return TrimmedField(file.name, kFileNameLength) + (extension.empty() ? "" : "." + extension);
}

std::string MailName(const char* name, const char* host) {
  // The dot is always inserted, so an empty host gives "NAME.".
  return UpperLatin(TrimmedField(name, kSenderNameLength) + "." + TrimmedField(host, kHostLength));
}

MailBox EnvelopeToMailBox(const EMENVELOPE& envelope) {
  MailBox record;
  record.kind = kRecordBuilt;
  std::memcpy(record.stamp.data(), envelope.stamp, record.stamp.size());

  const AddressParts sender = SplitAddress(envelope.sender.address);
  SetPaddedField(record.senderName, kSenderNameLength, sender.name);
  SetPaddedField(record.senderHost, kHostLength, sender.host);
  // Tested on the raw text because an empty external part cannot be told apart from a missing one
  // ("NAME\" versus "NAME").
  const bool sender_has_external = envelope.sender.address != nullptr &&
                                   std::strchr(envelope.sender.address, '\\') != nullptr;

  record.size = envelope.size;
  record.position = 0;
  record.subject = envelope.subject != nullptr ? envelope.subject : "";

  // The interface field holds 19 bytes; a longer claimed length cannot be honoured.
  record.referenceLength = envelope.referenceLength < kReferenceMax ? envelope.referenceLength
                                                                    : static_cast<uint8_t>(kReferenceMax);
  // Zeroing first leaves every byte past referenceLength zero in the record.
  std::memset(record.reference, 0, sizeof record.reference);
  std::memcpy(record.reference, envelope.reference, record.referenceLength);

  if (const EMFILEITEMARRAY* files = envelope.files; files != nullptr && files->items != nullptr) {
    // The loop is bounded by both count and capacity, and null items are skipped, so record.files
    // can be shorter than count.
    for (int i = 0; i < files->count && i < files->capacity; ++i) {
      if (files->items[i] != nullptr) record.files.push_back(FileEntryFor(*files->items[i]));
    }
  }

  if (const EMADDRESSITEMARRAY* recipients = envelope.recipients;
      recipients != nullptr && recipients->items != nullptr) {
    for (int i = 0; i < recipients->count && i < recipients->capacity; ++i) {
      const EMADDRESSITEM* item = recipients->items[i];
      if (item == nullptr) continue;
      const AddressParts parts = SplitAddress(item->address);
      // Non-external addressees become recipient entries in their envelope order.
      if (item->kind != EML_ADDR_EXTERNAL) {
        record.recipients.push_back(RecipientEntryFor(parts, *item));
        continue;
      }
      // An external addressee is reached through its gateway's recipient entry; several
      // addressees behind one gateway share that entry.
      const AdressItem gateway = RecipientEntryFor(parts, *item);
      int16_t reference = 0;
      // Every existing entry is compared, ordinary recipients included, and the last match wins;
      // reference is one-based, with 0 meaning none was found.
      for (size_t k = 0; k < record.recipients.size(); ++k) {
        if (std::strcmp(record.recipients[k].name, gateway.name) == 0 &&
            std::strcmp(record.recipients[k].host, gateway.host) == 0) {
          reference = static_cast<int16_t>(k + 1);
        }
      }
      if (reference == 0) {
        record.recipients.push_back(gateway);
        // Right after the push the size is the new entry's one-based index: with recipients A and
        // GW, an addressee behind GW gets 2, and a second addressee behind GW reuses 2.
        reference = static_cast<int16_t>(record.recipients.size());
      }
      ExtAdressItem& external = record.externals.emplace_back();
      external.reference = reference;
      external.text = parts.external;
      external.state = item->state;
    }
  }

  // The sender's external part goes last with reference 0, the value EnvelopeFromRecords reads as
  // the sender rather than a gateway.
  if (sender_has_external) {
    ExtAdressItem& external = record.externals.emplace_back();
    external.reference = 0;
    external.text = sender.external;
    external.state = 0;
  }
  return record;
}

// Only kind, marker, stamp and status come from the envelope; position stays 0.
UserBox EnvelopeToUserBox(const EMENVELOPE& envelope, uint8_t recordKind) {
  UserBox entry;
  entry.kind = recordKind;
  entry.marker = kEntryLive;
  std::memcpy(entry.stamp.data(), envelope.stamp, entry.stamp.size());
  entry.position = 0;
  entry.status = envelope.status;
  return entry;
}

EMENVELOPE* EnvelopeFromRecords(const UserBox& entry, const MailBox& record, uint16_t boxKind,
                                int32_t entryPosition, uint16_t userType) {
  EMENVELOPE* envelope = envelope_records::NewEnvelope();
  envelope->reserved = 0;
  envelope->centralPosition = record.position;
  envelope->entryPosition = entryPosition;
  envelope->boxKind = boxKind;
  envelope->status = entry.status;
  std::memcpy(envelope->stamp, record.stamp.data(), record.stamp.size());
  envelope->size = record.size;

  // Kept in a local because the sender's external part, if any, is later appended to this same
  // text.
  const std::string sender = MailName(record.senderName, record.senderHost);
  envelope->sender.address = CopyText(sender.c_str());
  envelope->sender.name = CopyText(sender.c_str());

  envelope->subject = CopyText(record.subject.c_str());
  envelope->referenceLength = record.referenceLength;
  // The whole reference buffer is copied, its trailing zeros included.
  std::memcpy(envelope->reference, record.reference, sizeof envelope->reference);

  for (const FileItem& file : record.files) {
    EMFILEITEM* item = envelope_records::NewFileItem();
    // Here the dot is written even when the extension trims to empty.
    const std::string name = TrimmedField(file.name, kFileNameLength) + "." +
                             TrimmedField(file.extension, kExtensionLength);
    // strnlen stops at the first NUL or after kFileNumberLength bytes, so number "000123" yields
    // "m000123.fil".
    const std::string stored = "m" + std::string(file.number, strnlen(file.number, kFileNumberLength)) + ".fil";
    item->name = CopyText(name.c_str());
    item->storedFile = CopyText(stored.c_str());
    item->flags = file.flags;
    item->mark = file.mark;
    AppendFileItem(envelope->files, item);
  }

  // Incoming mail shows its recipients only to the special client (user type 4).
  if (boxKind == EML_BOX_BROADCAST || (boxKind == EML_BOX_USER && userType != kSpecialClient)) return envelope;

  // Each recipient entry becomes an individual address carrying its own stamp and state.
  auto recipient_item = [&record](size_t k) {
    const AdressItem& recipient = record.recipients[k];
    EMADDRESSITEM* item = NewAddress(MailName(recipient.name, recipient.host), EML_ADDR_INDIVIDUAL);
    std::memcpy(item->stamp, recipient.stamp.data(), recipient.stamp.size());
    item->state = recipient.state;
    return item;
  };

  // The sent box lists every recipient entry as it is, gateways included, and shows no external
  // items.
  if (boxKind == EML_BOX_SENT) {
    for (size_t k = 0; k < record.recipients.size(); ++k) AppendAddressItem(envelope->recipients, recipient_item(k));
    return envelope;
  }

  // Gateways that carry external addressees are shown as those addressees.
  std::vector<bool> behind_external(record.recipients.size(), false);
  for (const ExtAdressItem& external : record.externals) {
    // Reference 0 (the sender) and references outside the recipient list mark no gateway.
    if (external.reference >= 1 && static_cast<size_t>(external.reference) <= record.recipients.size()) {
      behind_external[static_cast<size_t>(external.reference) - 1] = true;
    }
  }
  // Plain recipients come first, then the external addressees in record order.
  for (size_t k = 0; k < record.recipients.size(); ++k) {
    if (!behind_external[k]) AppendAddressItem(envelope->recipients, recipient_item(k));
  }
  // Without a sender name there is no address to attach an external part to, so reference-0 items
  // are dropped.
  const bool has_sender = !TrimmedField(record.senderName, kSenderNameLength).empty();
  for (const ExtAdressItem& external : record.externals) {
    if (external.reference == 0) {
      if (!has_sender) continue;
      // The old sender strings are freed and replaced by NAME.HOST\external; with several
      // reference-0 items the last one wins.
      const std::string address = sender + "\\" + external.text;
      std::free(envelope->sender.address);
      std::free(envelope->sender.name);
      envelope->sender.address = CopyText(address.c_str());
      envelope->sender.name = CopyText(address.c_str());
    } else if (external.reference >= 1 && static_cast<size_t>(external.reference) <= record.recipients.size()) {
      const AdressItem& gateway = record.recipients[static_cast<size_t>(external.reference) - 1];
      // An external recipient gets its state from the external item, while its stamp is left as
      // NewAddress made it.
      EMADDRESSITEM* item = NewAddress(MailName(gateway.name, gateway.host) + "\\" + external.text, EML_ADDR_EXTERNAL);
      item->state = external.state;
      AppendAddressItem(envelope->recipients, item);
    }
  }
  return envelope;
}

}  // namespace envelopes
