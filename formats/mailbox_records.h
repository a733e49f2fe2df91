// The file-side form of an envelope: the central record (MailBox) with its file, recipient
// and external-address entries, and the 13-byte box entry (UserBox) that lists it in a box.
// These are plain data; their byte encoding lives in box_entry_codec.h and
// central_record_codec.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace envelopes {

// Day, month, year - 1900, hour, minute, second: the stamp bytes as the files hold them.
using RecordStamp = std::array<uint8_t, 6>;

// Record kinds of a box entry.
enum : uint8_t {
  kEntryIncoming = 6,
  kEntrySentItem = 8,
  kEntryLocalReceived = 16,
  kEntryLocalOutgoing = 17,
  kEntryLocalBroadcast = 18,
};

// Marker byte of a box entry: the stamp length, or 'D' once the entry is deleted.
constexpr uint8_t kEntryLive = 6;
constexpr uint8_t kEntryDeleted = 'D';

// Record kinds of a central record.
enum : uint8_t {
  kRecordBuilt = 10,      // freshly built; as saved into LMAIL.BOX
  kRecordWritten = 11,    // as written to MAIL.BOX
  kRecordDone = 13,       // all recipients done
  kRecordClosed = 14,
  kRecordLocalSent = 19,  // LMAIL.BOX after sending
};

// File kinds of a file entry.
enum : uint8_t {
  kFileOrdinary = 0,
  kFileLetterText = 1,  // QZMAIL.TXT
  kFileCopyList = 2,    // QZMAIL.CC
  kFileRemark = 4,      // QZMAIL.RMK
};

constexpr size_t kSenderNameLength = 7;
constexpr size_t kHostLength = 3;
constexpr size_t kFileNameLength = 8;
constexpr size_t kExtensionLength = 3;
constexpr size_t kFileNumberLength = 6;
constexpr size_t kReferenceMax = 18;

struct UserBox {
  uint8_t kind = 0;
  uint8_t marker = 0;
  RecordStamp stamp{};
  int32_t position = 0;  // of the central record
  uint8_t status = 0;
};

// A live box entry of the kind and status for the central record at `position`.
inline UserBox LiveEntry(uint8_t kind, const RecordStamp& stamp, int32_t position, uint8_t status) {
  return UserBox{kind, kEntryLive, stamp, position, status};
}

struct FileItem {
  FileItem();
  char name[kFileNameLength + 1];       // blank-padded
  char extension[kExtensionLength + 1]; // blank-padded
  char number[kFileNumberLength + 1];   // six digits of mNNNNNN.fil; zero bytes when none
  uint8_t kind = kFileOrdinary;
  uint8_t flags = 0;
  uint8_t mark = 0;
};

struct AdressItem {
  AdressItem();
  uint8_t format = 1;
  char name[kSenderNameLength + 1];  // blank-padded
  char host[kHostLength + 1];        // blank-padded
  RecordStamp stamp{};
  uint8_t state = 0;
};

struct ExtAdressItem {
  int16_t reference = 0;  // 0: the sender; k >= 1: the k-th recipient entry
  std::string text;       // the external address, the part after "\"
  uint8_t state = 0;      // not stored in the files
};

class MailBox {
 public:
  MailBox();
  // Drops the subject and every entry and puts the record back to its initial values.
  void Release();

  uint8_t kind = 0;
  RecordStamp stamp{};
  char senderName[kSenderNameLength + 1];
  char senderHost[kHostLength + 1];
  uint32_t size = 0;
  int32_t position = 0;  // of this record in its own file
  std::string subject;
  uint8_t referenceLength = 0;
  char reference[kReferenceMax + 1];
  // Reference bytes the file held beyond the 18 kept on reading: the fields behind the
  // reference sit behind all of them.
  uint8_t droppedReferenceBytes = 0;
  std::vector<FileItem> files;
  std::vector<AdressItem> recipients;
  std::vector<ExtAdressItem> externals;

  // Byte offset, from the record's start, of the stamp and state of recipient k.
  int32_t RecipientStampOffset(size_t k) const;
};

// Text of a blank-padded field without its trailing blanks.
std::string TrimmedField(const char* field, size_t width);
// Copies up to `width` bytes of `text` into `field`, blank-pads the rest, ends with a zero.
void SetPaddedField(char* field, size_t width, std::string_view text);

}  // namespace envelopes
