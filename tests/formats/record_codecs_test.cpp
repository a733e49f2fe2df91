// Byte layout of the box entry and the central record, and how their readers treat damaged,
// truncated and garbage input.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "formats/box_entry_codec.h"
#include "formats/central_record_codec.h"
#include "formats/field_reader.h"

using namespace envelopes;

namespace {

using Bytes = std::vector<uint8_t>;

// The record has one file, one recipient and one external entry. The last six reference bytes
// repeat the stamp, and padded fields take trailing spaces, so the name reads back as "IVANOV ".
MailBox SampleRecord() {
  MailBox record;
  record.kind = kRecordWritten;
  record.stamp = {5, 3, 96, 14, 7, 9};
  SetPaddedField(record.senderName, kSenderNameLength, "IVANOV");
  SetPaddedField(record.senderHost, kHostLength, "ABC");
  record.size = 4096;
  record.position = 1234;
  record.subject = "Hello";
  record.referenceLength = 12;
  std::memcpy(record.reference, "      \x05\x03\x60\x0E\x07\x09", 12);
  FileItem& file = record.files.emplace_back();
  SetPaddedField(file.name, kFileNameLength, "QZMAIL");
  SetPaddedField(file.extension, kExtensionLength, "TXT");
  std::memcpy(file.number, "000042", 6);
  file.kind = kFileLetterText;
  file.flags = 1;
  file.mark = 'S';
  AdressItem& to = record.recipients.emplace_back();
  SetPaddedField(to.name, kSenderNameLength, "GATE");
  SetPaddedField(to.host, kHostLength, "XYZ");
  to.stamp = {1, 2, 96, 3, 4, 5};
  to.state = 2;
  ExtAdressItem& external = record.externals.emplace_back();
  external.reference = 1;
  external.text = "To:someone";
  return record;
}

Bytes Encode(const MailBox& record) {
  Bytes out;
  EncodeCentralRecord(record, out);
  return out;
}

RecordRead Decode(const Bytes& bytes, MailBox& record) {
  BufferReader in(bytes.data(), bytes.size());
  return DecodeCentralRecord(in, record);
}

TEST(BoxEntryCodec, ThirteenBytesOfTheExampleEntry) {
  UserBox entry;
  entry.kind = kEntryIncoming;
  entry.marker = kEntryLive;
  entry.stamp = {5, 3, 96, 14, 7, 9};
  entry.position = 1234;
  entry.status = 2;
  // The entry is kind, marker, the six stamp bytes (96 is 0x60), position 1234 = 0x04D2 as
  // little-endian D2 04 00 00, and the status: 1 + 1 + 6 + 4 + 1 = 13 bytes.
  const BoxEntryBytes expected = {0x06, 0x06, 0x05, 0x03, 0x60, 0x0E, 0x07, 0x09, 0xD2, 0x04, 0x00, 0x00, 0x02};
  EXPECT_EQ(EncodeBoxEntry(entry), expected);

  BufferReader in(expected.data(), expected.size());
  UserBox back;
  DecodeBoxEntry(in, back);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(back.kind, 6);
  EXPECT_EQ(back.stamp, entry.stamp);
  EXPECT_EQ(back.position, 1234);
  EXPECT_EQ(back.status, 2);
}

TEST(BoxEntryCodec, ShortInputFailsAndLeavesZeros) {
  const uint8_t partial[] = {0x08, 0x44, 0x05};
  BufferReader in(partial, sizeof partial);
  UserBox entry;
  DecodeBoxEntry(in, entry);
  // The three bytes cover kind, marker and the first stamp byte. What was read before the end
  // stays, and the rest of the entry is zero.
  EXPECT_TRUE(in.Failed());
  EXPECT_EQ(entry.kind, 8);
  EXPECT_EQ(entry.marker, 'D');
  EXPECT_EQ(entry.stamp[0], 5);
  EXPECT_EQ(entry.stamp[1], 0);
  EXPECT_EQ(entry.position, 0);
}

TEST(CentralRecordCodec, RecordWithOneFileAndOneRecipientIs75Bytes) {
  MailBox record = SampleRecord();
  record.subject.clear();
  record.referenceLength = 0;
  record.externals.clear();
  const Bytes bytes = Encode(record);
  ASSERT_EQ(bytes.size(), 75u);
  // The fixed part opens with marker 6, the kind, stamp length 6 and the stamp, name length 7 and
  // "IVANOV ", then host length 3 and "ABC". Bytes 21 to 24 come next, before the two-byte file
  // and recipient counts at 25 and 27.
  const Bytes head = {6, kRecordWritten, 6, 5, 3, 96, 14, 7, 9, 7, 'I', 'V', 'A', 'N', 'O', 'V', ' ', 3, 'A', 'B', 'C'};
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 21), head);
  EXPECT_EQ(bytes[25], 1);  // F
  EXPECT_EQ(bytes[27], 1);  // R
  // Position 1234 starts at 31 as D2 04 00 00. The subject length L at 35 and the reference length
  // N at 36 close the 37-byte fixed part, since with an empty subject N follows L directly.
  EXPECT_EQ(bytes[31], 0xD2);
  EXPECT_EQ(bytes[35], 0);  // L
  EXPECT_EQ(bytes[36], 0);  // N
  // A file entry is 20 bytes: the name padded to 8, the extension 3, the number 6, then kind,
  // flags and mark.
  const Bytes file = {'Q', 'Z', 'M', 'A', 'I', 'L', ' ', ' ', 'T', 'X', 'T', '0', '0', '0', '0', '4', '2', 1, 1, 'S'};
  EXPECT_EQ(Bytes(bytes.begin() + 37, bytes.begin() + 57), file);
  // A recipient entry is 18 bytes: a leading byte, name 7, host 3, stamp 6 and state, which puts
  // the stamp 11 bytes into the entry.
  const Bytes recipient = {1, 'G', 'A', 'T', 'E', ' ', ' ', ' ', 'X', 'Y', 'Z', 1, 2, 96, 3, 4, 5, 2};
  EXPECT_EQ(Bytes(bytes.begin() + 57, bytes.end()), recipient);
  // The recipient's stamp sits where in-place rewrites expect it.
  EXPECT_EQ(record.RecipientStampOffset(0), 57 + 11);
}

TEST(CentralRecordCodec, ExternalEntryIsLengthReferenceAndText) {
  MailBox record = SampleRecord();
  record.externals[0].text = "abcd";
  record.externals[0].reference = 0x0102;
  const Bytes bytes = Encode(record);
  // The external length byte 6 counts the two little-endian reference bytes 02 01 plus the four
  // text bytes.
  const Bytes tail = {6, 0x02, 0x01, 'a', 'b', 'c', 'd'};
  EXPECT_EQ(Bytes(bytes.end() - 7, bytes.end()), tail);
}

TEST(CentralRecordCodec, RoundTripKeepsEveryField) {
  const MailBox record = SampleRecord();
  const Bytes bytes = Encode(record);
  MailBox back;
  ASSERT_EQ(Decode(bytes, back), RecordRead::kSound);
  EXPECT_EQ(back.kind, record.kind);
  EXPECT_EQ(back.stamp, record.stamp);
  EXPECT_STREQ(back.senderName, "IVANOV ");
  EXPECT_STREQ(back.senderHost, "ABC");
  EXPECT_EQ(back.size, 4096u);
  EXPECT_EQ(back.position, 1234);
  EXPECT_EQ(back.subject, "Hello");
  EXPECT_EQ(back.referenceLength, 12);
  EXPECT_EQ(std::memcmp(back.reference, record.reference, 13), 0);
  ASSERT_EQ(back.files.size(), 1u);
  EXPECT_STREQ(back.files[0].number, "000042");
  EXPECT_EQ(back.files[0].mark, 'S');
  ASSERT_EQ(back.recipients.size(), 1u);
  EXPECT_EQ(back.recipients[0].stamp, record.recipients[0].stamp);
  ASSERT_EQ(back.externals.size(), 1u);
  EXPECT_EQ(back.externals[0].reference, 1);
  EXPECT_EQ(back.externals[0].text, "To:someone");
  EXPECT_EQ(Encode(back), bytes);
}

TEST(CentralRecordCodec, ReferenceOfTwentyIsReadBackWithItsFirstEighteen) {
  Bytes bytes = Encode(SampleRecord());
  // The reference length byte follows the subject: L is at 35 and the five subject bytes fill 36
  // to 40, so N is at 41.
  const size_t n_at = 36 + 5;
  ASSERT_EQ(bytes[n_at], 12);
  bytes[n_at] = 20;
  const char* extra = "ABCDEFGH";
  // Eight more bytes after the twelve make the stored reference 20 long.
  bytes.insert(bytes.begin() + static_cast<long>(n_at) + 1 + 12, extra, extra + 8);
  MailBox back;
  ASSERT_EQ(Decode(bytes, back), RecordRead::kSound);
  // The reader keeps 18 of the 20 bytes, ends them with a NUL and skips the other 2, so the file
  // entry is read from its own place.
  EXPECT_EQ(back.referenceLength, 18);
  EXPECT_EQ(std::string(back.reference, 18), std::string("      \x05\x03\x60\x0E\x07\x09", 12) + "ABCDEF");
  EXPECT_EQ(back.reference[18], '\0');
  EXPECT_STREQ(back.files[0].number, "000042") << "fields behind the reference stay in step";
  // The offset still counts the stored 20: 37 fixed + 5 subject + 20 reference + 20 file entry +
  // 11 into the recipient = 93.
  EXPECT_EQ(back.RecipientStampOffset(0), 48 + 5 + 20 + 20);
}

TEST(CentralRecordCodec, SubjectAndExternalTextsAreCutToWhatTheirLengthBytesHold) {
  MailBox record = SampleRecord();
  record.subject.assign(300, 's');
  record.externals[0].text.assign(300, 'x');
  MailBox back;
  ASSERT_EQ(Decode(Encode(record), back), RecordRead::kSound);
  // 250 is the most a subject holds, since the reader treats a length over 250 as damaged. The
  // external text stops at 253 because its length byte's 255 includes the two reference bytes.
  EXPECT_EQ(back.subject.size(), 250u);
  EXPECT_EQ(back.externals[0].text.size(), 253u);
}

TEST(CentralRecordCodec, FailedChecksReadAsReleased) {
  const Bytes sound = Encode(SampleRecord());
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  };
  // The last external entry is 1 + 2 + 10 bytes for "To:someone", so its length byte sits 13 from
  // the end. 0x80 at 26 is the high byte of the little-endian file count, which makes the count
  // negative.
  const Case cases[] = {
      {"marker", 0, 5},           {"stamp length", 2, 7},   {"name length", 9, 8},
      {"host length", 17, 4},     {"subject over 250", 35, 251},
      {"negative file count", 26, 0x80},
      {"external length below 2", sound.size() - 13, 1},
  };
  for (const Case& c : cases) {
    Bytes bytes = sound;
    bytes[c.offset] = c.value;
    MailBox back;
    // Whichever check fails, back comes out the same: kind 0, no entries, no subject and
    // referenceLength 12.
    EXPECT_EQ(Decode(bytes, back), RecordRead::kDamaged) << c.what;
    EXPECT_EQ(back.kind, 0) << c.what;
    EXPECT_TRUE(back.files.empty() && back.recipients.empty() && back.externals.empty()) << c.what;
    EXPECT_TRUE(back.subject.empty()) << c.what;
    EXPECT_EQ(back.referenceLength, 12) << c.what;
  }
}

TEST(CentralRecordCodec, EveryTruncationIsReportedAndNeverReadsPastTheInput) {
  const Bytes sound = Encode(SampleRecord());
  for (size_t length = 0; length < sound.size(); ++length) {
    // A heap copy of exactly `length` bytes, so an overread shows under the sanitizers.
    Bytes cut(sound.begin(), sound.begin() + static_cast<long>(length));
    cut.shrink_to_fit();
    MailBox back;
    EXPECT_NE(Decode(cut, back), RecordRead::kSound) << length;
  }
}

TEST(CentralRecordCodec, ACutRecordKeepsOnlyTheEntriesReadInFull) {
  Bytes bytes = Encode(SampleRecord());
  // Counts of 32767 files and recipients, and the bytes of the first file and a half.
  bytes[25] = bytes[27] = 0xff;
  bytes[26] = bytes[28] = 0x7f;
  // The fixed part plus the five subject bytes and the twelve reference bytes is where the first
  // file entry begins.
  const size_t header = kCentralRecordFixedSize + SampleRecord().subject.size() + SampleRecord().referenceLength;
  bytes.resize(header + kFileEntrySize + kFileEntrySize / 2);
  MailBox back;
  // The counts promise far more entries than the data holds. The reader returns kCut and keeps
  // only the one whole file, dropping the half entry and reading no recipients.
  EXPECT_EQ(Decode(bytes, back), RecordRead::kCut);
  EXPECT_EQ(back.files.size(), 1u);
  EXPECT_TRUE(back.recipients.empty());
}

TEST(CentralRecordCodec, GarbageNeverCrashes) {
  std::mt19937 random(12345);
  const Bytes sound = Encode(SampleRecord());
  for (int round = 0; round < 20000; ++round) {
    Bytes bytes = sound;
    // Keep the header checks passing half of the time, so the deeper fields get garbage too.
    const size_t from = round % 2 == 0 ? 21 : 0;
    for (int flips = 0; flips < 4; ++flips) {
      // Starting at 21 leaves marker, kind, stamp, name and host untouched, which are the bytes
      // the damaged-record checks look at.
      bytes[from + random() % (bytes.size() - from)] = static_cast<uint8_t>(random());
    }
    // The cut then picks any length from 0 up to the full size.
    bytes.resize(random() % (bytes.size() + 1));
    bytes.shrink_to_fit();
    MailBox back;
    Decode(bytes, back);
    EXPECT_LE(back.subject.size(), 250u);
  }
}

}  // namespace
