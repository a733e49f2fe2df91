// Conversions between the interface envelope and its central record and box entry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/envelope_records.h"
#include "formats/central_record_codec.h"
#include "ulmex/envelopes/envelope_conversion.h"
#include "formats/field_reader.h"
#include "ulmex/envelopes/owned_envelope.h"

using namespace envelopes;
namespace er = envelope_records;

namespace {

using Envelope = envelopes::OwnedEnvelope;

// Each recipient gets the same text as address and name, so a test can check either one. The kind
// and state go through unchanged, and state defaults to 0.
void AddRecipient(EMENVELOPE* env, const char* address, uint8_t kind, uint8_t state = 0) {
  EMADDRESSITEM* item = er::NewAddressItem();
  item->address = er::CopyText(address);
  item->name = er::CopyText(address);
  item->kind = kind;
  item->state = state;
  er::AppendAddressItem(env->recipients, item);
}

// A null stored name stands for a file with no stored copy. The file-entry test uses this to
// expect an all-zero number field.
void AddFile(EMENVELOPE* env, const char* name, const char* stored) {
  EMFILEITEM* item = er::NewFileItem();
  item->name = er::CopyText(name);
  item->storedFile = er::CopyText(stored);
  er::AppendFileItem(env->files, item);
}

TEST(SplitAddress, NameHostAndExternalPart) {
  struct Case {
    const char* text;
    const char* name;
    const char* host;
    const char* external;
  };
  // The expected parts show the rules. Name and host are upper-cased and cut to 7 and 3
  // characters, so "PETROVSKIJ.ABCD" gives "PETROVS" and "ABC". Everything after the first
  // backslash is the external part, and it may appear without a host.
  const Case cases[] = {
      {"IVANOV.ABC\\To:someone", "IVANOV", "ABC", "To:someone"},
      {"PETROVSKIJ.ABCD", "PETROVS", "ABC", ""},
      {"SIDOROV", "SIDOROV", "", ""},
      {"ivanov.abc", "IVANOV", "ABC", ""},
      {"GATE\\a.b", "GATE", "", "a.b"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const AddressParts parts = SplitAddress(c.text);
    EXPECT_EQ(parts.name, c.name) << c.text;
    EXPECT_EQ(parts.host, c.host) << c.text;
    EXPECT_EQ(parts.external, c.external) << c.text;
  }
  // A null text must give empty parts rather than fail.
  EXPECT_EQ(SplitAddress(nullptr).name, "");
}

TEST(EnvelopeToMailBox, ExternalsBehindOneGatewayShareItsRecipientEntry) {
  Envelope env(er::NewEnvelope());
  env->sender.address = er::CopyText("ivanov.abc\\From:me");
  AddRecipient(env.get(), "PETROV.ABC", EML_ADDR_INDIVIDUAL, 2);
  AddRecipient(env.get(), "GATE.ABC\\To:one", EML_ADDR_EXTERNAL, 1);
  AddRecipient(env.get(), "GATE.ABC\\To:two", EML_ADDR_EXTERNAL, 7);
  // Three recipients yield two recipient entries, because both externals behind "GATE.ABC" fold
  // into one. Names are padded with blanks to seven characters, as in "IVANOV ".
  const MailBox record = EnvelopeToMailBox(*env);
  EXPECT_EQ(record.kind, kRecordBuilt);
  EXPECT_STREQ(record.senderName, "IVANOV ");
  EXPECT_STREQ(record.senderHost, "ABC");
  EXPECT_EQ(record.subject, "");
  ASSERT_EQ(record.recipients.size(), 2u);
  EXPECT_STREQ(record.recipients[1].name, "GATE   ");
  ASSERT_EQ(record.externals.size(), 3u);
  // Reference 2 points to the second recipient entry, the gateway, so references count from 1. The
  // external keeps its own state (1, then 7), not the gateway's.
  EXPECT_EQ(record.externals[0].reference, 2);
  EXPECT_EQ(record.externals[0].text, "To:one");
  EXPECT_EQ(record.externals[0].state, 1);
  EXPECT_EQ(record.externals[1].reference, 2);
  EXPECT_EQ(record.externals[1].text, "To:two");
  // Reference 0 belongs to no recipient. It marks the sender's "From:me" part, which follows all
  // recipient externals.
  EXPECT_EQ(record.externals[2].reference, 0) << "the sender's own external part comes last";
  EXPECT_EQ(record.externals[2].text, "From:me");
}

TEST(EnvelopeToMailBox, FileEntriesTakeNameExtensionNumberAndLetterKind) {
  Envelope env(er::NewEnvelope());
  AddFile(env.get(), "C:\\TMP\\qzmail.txt", "m000123.fil");
  AddFile(env.get(), "report.doc", nullptr);
  AddFile(env.get(), "D:/x/QZMAIL.CC", nullptr);
  AddFile(env.get(), "verylongname.text", nullptr);
  AddFile(env.get(), "README", nullptr);
  // The flags and mark are set only on the first file, so only its entry is checked for them.
  env->files->items[0]->flags = 0x81;
  env->files->items[0]->mark = 'S';
  const MailBox record = EnvelopeToMailBox(*env);
  ASSERT_EQ(record.files.size(), 5u);
  // Names are cut and padded to 8 characters and extensions to 3. The kind comes from the whole
  // name: "qzmail.txt" in any case gives letter text and "QZMAIL.CC" gives a copy list. The
  // six-digit number comes from the stored name "m000123.fil". A name with no dot gets three blank
  // extension characters.
  EXPECT_STREQ(record.files[0].name, "QZMAIL  ");
  EXPECT_STREQ(record.files[0].extension, "TXT");
  EXPECT_STREQ(record.files[0].number, "000123");
  EXPECT_EQ(record.files[0].kind, kFileLetterText);
  EXPECT_EQ(record.files[0].flags, 0x81);
  EXPECT_EQ(record.files[0].mark, 'S');
  EXPECT_EQ(record.files[1].kind, kFileOrdinary);
  EXPECT_EQ(std::memcmp(record.files[1].number, "\0\0\0\0\0\0", 6), 0);
  EXPECT_EQ(record.files[2].kind, kFileCopyList);
  EXPECT_STREQ(record.files[3].name, "VERYLONG");
  EXPECT_STREQ(record.files[3].extension, "TEX");
  EXPECT_STREQ(record.files[4].extension, "   ");
}

TEST(EnvelopeToMailBox, ReferenceLongerThanTheFieldKeepsEighteen) {
  Envelope env(er::NewEnvelope());
  // The length says 20, but only 18 bytes are set. The conversion must clamp the length to 18 and
  // never read past those bytes.
  env->referenceLength = 20;
  std::memcpy(env->reference, "ABCDEFGHIJKLMNOPQR", 18);
  const MailBox record = EnvelopeToMailBox(*env);
  EXPECT_EQ(record.referenceLength, 18);
  EXPECT_STREQ(record.reference, "ABCDEFGHIJKLMNOPQR");
}

TEST(EnvelopeToUserBox, TakesKindStampAndStatus) {
  Envelope env(er::NewEnvelope());
  env->status = 17;
  env->stamp[0] = 9;
  // The entry kind comes from the caller and the marker is always live. Position starts at 0,
  // while stamp and status are copied from the envelope.
  const UserBox entry = EnvelopeToUserBox(*env, kEntryLocalOutgoing);
  EXPECT_EQ(entry.kind, kEntryLocalOutgoing);
  EXPECT_EQ(entry.marker, kEntryLive);
  EXPECT_EQ(entry.stamp[0], 9);
  EXPECT_EQ(entry.position, 0);
  EXPECT_EQ(entry.status, 17);
}

// A record that went through the file: the sender has an external part, one plain
// recipient, and two external addressees behind one gateway.
MailBox StoredRecord() {
  Envelope env(er::NewEnvelope());
  env->sender.address = er::CopyText("IVANOV.ABC\\From:me");
  env->subject = er::CopyText("Subject");
  env->referenceLength = 12;
  std::memcpy(env->reference, "REF123456789", 12);
  env->size = 99;
  env->stamp[0] = 5;
  AddFile(env.get(), "C:\\a\\QZMAIL.TXT", "m000007.fil");
  AddRecipient(env.get(), "PETROV.ABC", EML_ADDR_INDIVIDUAL, 2);
  AddRecipient(env.get(), "GATE.XYZ\\To:one", EML_ADDR_EXTERNAL, 1);
  AddRecipient(env.get(), "GATE.XYZ\\To:two", EML_ADDR_EXTERNAL, 1);
  // Position 500 is set before encoding so that it can come back as the envelope's central
  // position.
  MailBox record = EnvelopeToMailBox(*env);
  record.position = 500;
  std::vector<uint8_t> bytes;
  // The record is encoded and decoded again, so the tests below read exactly what decoding yields.
  EncodeCentralRecord(record, bytes);
  MailBox back;
  BufferReader in(bytes.data(), bytes.size());
  DecodeCentralRecord(in, back);
  return back;
}

std::vector<std::string> Addresses(const EMENVELOPE* env) {
  std::vector<std::string> out;
  for (int i = 0; i < env->recipients->count; ++i) out.emplace_back(env->recipients->items[i]->address);
  return out;
}

TEST(EnvelopeFromRecords, CarriesRecordFieldsFilesAndStatus) {
  const MailBox record = StoredRecord();
  UserBox entry;
  entry.status = 2;
  Envelope env(EnvelopeFromRecords(entry, record, EML_BOX_USER, 26, 1));
  EXPECT_EQ(env->centralPosition, 500);
  EXPECT_EQ(env->entryPosition, 26);
  EXPECT_EQ(env->boxKind, EML_BOX_USER);
  EXPECT_EQ(env->status, 2);
  EXPECT_EQ(env->stamp[0], 5);
  EXPECT_EQ(env->size, 99u);
  EXPECT_STREQ(env->sender.address, "IVANOV.ABC");
  EXPECT_STREQ(env->sender.name, "IVANOV.ABC");
  // Address and name must be separate copies, so that freeing one does not free the other.
  EXPECT_NE(env->sender.address, env->sender.name);
  EXPECT_STREQ(env->subject, "Subject");
  EXPECT_EQ(env->referenceLength, 12);
  EXPECT_EQ(std::string(env->reference), "REF123456789");
  ASSERT_EQ(env->files->count, 1);
  // Only the base name is kept, without the "C:\a\" directory.
  EXPECT_STREQ(env->files->items[0]->name, "QZMAIL.TXT");
  EXPECT_STREQ(env->files->items[0]->storedFile, "m000007.fil");
  // For a user box with user type 1, the sender loses its external part and no recipients are
  // listed.
  EXPECT_EQ(env->recipients->count, 0) << "incoming mail lists no recipients for user type 1";
}

TEST(EnvelopeFromRecords, RecipientsByBoxKindAndUserType) {
  const MailBox record = StoredRecord();
  UserBox entry;
  // The two expected lists differ. In the plain list the gateway stands alone. In the resolved
  // list it is repeated once for each external part.
  const std::vector<std::string> plain = {"PETROV.ABC", "GATE.XYZ"};
  const std::vector<std::string> resolved = {"PETROV.ABC", "GATE.XYZ\\To:one", "GATE.XYZ\\To:two"};
  struct Case {
    uint16_t box;
    uint16_t user_type;
    std::vector<std::string> expected;
    const char* sender;
  };
  // Whenever recipients are resolved, the sender keeps its "\From:me" part. In every other case it
  // is cut.
  const Case cases[] = {
      {EML_BOX_USER, 1, {}, "IVANOV.ABC"},
      {EML_BOX_USER, 2, {}, "IVANOV.ABC"},
      {EML_BOX_BROADCAST, 4, {}, "IVANOV.ABC"},
      {EML_BOX_SENT, 1, plain, "IVANOV.ABC"},
      {EML_BOX_USER, 4, resolved, "IVANOV.ABC\\From:me"},
      {EML_BOX_LOCAL_OUTGOING, 1, resolved, "IVANOV.ABC\\From:me"},
  };
  for (const Case& c : cases) {
    Envelope env(EnvelopeFromRecords(entry, record, c.box, 0, c.user_type));
    EXPECT_EQ(Addresses(env.get()), c.expected) << c.box << "/" << c.user_type;
    EXPECT_STREQ(env->sender.address, c.sender) << c.box << "/" << c.user_type;
  }
  // The local-all box restores each recipient's kind and state from the record. The state 2 set
  // for PETROV comes back.
  Envelope env(EnvelopeFromRecords(entry, record, EML_BOX_LOCAL_ALL, 0, 1));
  EXPECT_EQ(env->recipients->items[0]->kind, EML_ADDR_INDIVIDUAL);
  EXPECT_EQ(env->recipients->items[0]->state, 2);
  EXPECT_EQ(env->recipients->items[1]->kind, EML_ADDR_EXTERNAL);
}

TEST(EnvelopeFromRecords, ExternalReferencesOutOfRangeAreSkipped) {
  MailBox record = StoredRecord();
  // Reference 9 is past the recipient entries and -1 is negative. Both externals are dropped, and
  // the gateway appears once, as a plain recipient.
  record.externals[0].reference = 9;
  record.externals[1].reference = -1;
  Envelope env(EnvelopeFromRecords(UserBox{}, record, EML_BOX_LOCAL_ALL, 0, 1));
  EXPECT_EQ(Addresses(env.get()), (std::vector<std::string>{"PETROV.ABC", "GATE.XYZ"}));
}

}  // namespace
