/*
 * Tests EMLReceiveEnvelope end to end. Letters sent through the fixture, or records and box
 * entries appended by hand, are listed and received. Each test then checks the files that reach
 * the receive directory, the client's received message, the post office records (MAIL.BOX, the
 * recipient's and the sender's boxes) and the local box. Failing receives are checked against a
 * Snapshot taken beforehand, which must come out unchanged. EndsWithNumbered checks the stored
 * file names handed to the client, and StoredZip builds archives whose entry names the packer
 * itself would not produce.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <map>

#include "fixtures/receiving_fixture.h"
#include "platform/dos_files.h"
#include "ulmex/core/open_retry.h"

namespace receiving_tests {
namespace {

using envelopes::kEntryDeleted;

// "<prefix>" + six digits + "<suffix>" at the end of the text.
bool EndsWithNumbered(const std::string& text, const std::string& prefix, const std::string& suffix) {
  // The tail is the prefix, six digits and the suffix; for "\\M" and ".FIL" that is 2 + 6 + 4 = 12
  // characters, so any shorter text is rejected at once.
  const size_t length = prefix.size() + 6 + suffix.size();
  if (text.size() < length) return false;
  const std::string tail = text.substr(text.size() - length);
  if (tail.compare(0, prefix.size(), prefix) != 0 || tail.compare(prefix.size() + 6, suffix.size(), suffix) != 0)
    return false;
  // Both ends have matched, so only the six middle characters are left to check: "\\M000123.FIL"
  // passes, while "\\M00012X.FIL" fails here.
  for (size_t i = prefix.size(); i < prefix.size() + 6; ++i)
    if (!std::isdigit(static_cast<unsigned char>(tail[i]))) return false;
  return true;
}

// A ZIP archive with stored (uncompressed) entries, written by hand so that entry names
// the packer would never make (a path) can be put in.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Bit-at-a-time CRC-32 as ZIP stores it: start at all ones, apply the reflected polynomial,
  // invert at the end. The mask 0u - (crc & 1u) is all ones only when the low bit is set, so the
  // XOR happens only then.
  auto crc32 = [](const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  // Appends the low `bytes` bytes of `value`, least significant first, because ZIP header fields
  // are little-endian.
  auto le = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  };
  std::string body, directory;
  for (const auto& [name, data] : entries) {
    // Taken before this entry's local header is appended, so the central directory entry points at
    // the start of that header.
    const uint32_t offset = static_cast<uint32_t>(body.size());
    const uint32_t crc = crc32(data);
    const auto size = static_cast<uint32_t>(data.size());
    // Local file header: signature, version needed 10, no flags, method 0 (stored), zero time and
    // date, then the CRC. For a stored entry the compressed and uncompressed sizes are equal, and
    // there is no extra field.
    le(body, 0x04034b50, 4), le(body, 10, 2), le(body, 0, 2), le(body, 0, 2), le(body, 0, 4), le(body, crc, 4);
    le(body, size, 4), le(body, size, 4), le(body, static_cast<uint32_t>(name.size()), 2), le(body, 0, 2);
    body += name + data;
    // Central directory entry repeating the same CRC, sizes and name, with version made by 20, no
    // extra field or comment, zero attributes, and the offset of the local header.
    le(directory, 0x02014b50, 4), le(directory, 20, 2), le(directory, 10, 2), le(directory, 0, 2);
    le(directory, 0, 2), le(directory, 0, 4), le(directory, crc, 4), le(directory, size, 4), le(directory, size, 4);
    le(directory, static_cast<uint32_t>(name.size()), 2), le(directory, 0, 2), le(directory, 0, 2);
    le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 4), le(directory, offset, 4);
    directory += name;
  }
  // The directory follows all entry bodies, so its offset in the end record is body.size().
  std::string zip = body + directory;
  // End of central directory record: a single disk, the entry count given twice, the directory
  // size and offset, and an empty comment.
  le(zip, 0x06054b50, 4), le(zip, 0, 2), le(zip, 0, 2), le(zip, static_cast<uint32_t>(entries.size()), 2);
  le(zip, static_cast<uint32_t>(entries.size()), 2), le(zip, static_cast<uint32_t>(directory.size()), 4);
  le(zip, static_cast<uint32_t>(body.size()), 4), le(zip, 0, 2);
  return zip;
}

// A single-recipient letter received in full: files arrive unpacked, the record becomes done, the
// post office copies go, and a receipt is appended to the sender's box.
TEST_F(ReceivingTest, ReceivedFilesReachTheInboxAndThePostOfficeRecordsTheReceipt) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600), SourceFile("NOTE.TXT", 50)}));
  const std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
  ASSERT_EQ(listed.size(), 1u);
  // The letter was packed on sending, so the zero flags checked below show the files were unpacked
  // on the way to the inbox.
  ASSERT_EQ(listed[0]->files->items[0]->flags & EML_FILE_PACKED, EML_FILE_PACKED);
  // Counted before the receive; after the client took the files, the local MAILFIL is expected to
  // hold the same number again.
  const size_t local_files = FilesIn(local_ / "MAILFIL").size();

  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed[0]), 0);

  ASSERT_EQ(ReceivedMessages().size(), 1u);
  const Received& got = ReceivedMessages()[0];
  EXPECT_EQ(got.boxKind, EML_BOX_LOCAL_RECEIVED);
  EXPECT_EQ(got.status, EML_STATUS_RECEIVED);
  EXPECT_EQ(got.contents, (std::vector<std::string>{Source("REPORT.TXT"), Source("NOTE.TXT")}));
  EXPECT_EQ(got.flags, (std::vector<uint8_t>{0, 0}));
  for (const std::string& stored : got.stored)
    EXPECT_TRUE(EndsWithNumbered(stored, "\\M", ".FIL")) << stored;
  EXPECT_EQ(FilesIn(inbox_).size(), 2u);
  EXPECT_EQ(listed[0]->status, EML_STATUS_DELIVERED) << "the client's envelope is not changed";

  EXPECT_EQ(ReadEntries(post_ / "PETROV.BOX")[0].status, EML_STATUS_RECEIVED);
  const envelopes::MailBox record = LastCentralRecord();
  EXPECT_EQ(record.kind, envelopes::kRecordDone);
  EXPECT_EQ(record.recipients[0].state, EML_DELIVERY_RECEIVED);
  EXPECT_TRUE(FilesIn(post_ / "MAILFIL").empty());
  const auto sender_box = ReadEntries(post_ / "IVANOV.BOX");
  ASSERT_EQ(sender_box.size(), 2u);  // the sent item and the receipt
  EXPECT_EQ(sender_box[1].kind, envelopes::kEntrySentItem);
  EXPECT_EQ(sender_box[1].status, EML_STATUS_SENT_ITEM);
  // The receipt points at the same MAIL.BOX record and carries the recipient's stamp from it.
  EXPECT_EQ(sender_box[1].position, record.position);
  EXPECT_EQ(sender_box[1].stamp, record.recipients[0].stamp);

  // The client took the files: the local copy is gone again.
  const auto local_box = ReadEntries(local_ / "LOCAL.BOX");
  EXPECT_EQ(local_box.back().kind, envelopes::kEntryLocalReceived);
  EXPECT_EQ(local_box.back().marker, kEntryDeleted);
  EXPECT_EQ(FilesIn(local_ / "MAILFIL").size(), local_files);
}

// A file of the same name already in the inbox must stay untouched, so the received copy has to
// land under another name, which gives two files.
TEST_F(ReceivingTest, UnpackingLeavesAClientFileOfTheSameNameAlone) {
  WriteBytes(inbox_ / "REPORT.TXT", "the client's own report");
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}));
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), List("PETROV", EML_BOX_USER)[0]), 0);
  ASSERT_EQ(ReceivedMessages().size(), 1u);
  EXPECT_EQ(ReceivedMessages()[0].contents, std::vector<std::string>{Source("REPORT.TXT")});
  EXPECT_EQ(ReadBytes(inbox_ / "REPORT.TXT"), "the client's own report");
  EXPECT_EQ(FilesIn(inbox_).size(), 2u);
  size_t entries = 0;
  // directory_iterator counts directories as well as files, so a scratch directory left behind by
  // unpacking would make this 3.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(inbox_)) ++entries;
  EXPECT_EQ(entries, 2u) << "no scratch directory is left behind";
}

TEST_F(ReceivingTest, RefusedFilesLeaveTheLocalCopyToBeReceivedLater) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}));
  // With the answer 0 the client refuses the files, so the local copy stays live in LOCAL.BOX.
  ReceiveAnswer() = 0;
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), List("PETROV", EML_BOX_USER)[0]), 0);
  EXPECT_TRUE(FilesIn(inbox_).empty());
  EXPECT_EQ(ReadEntries(local_ / "LOCAL.BOX").back().marker, envelopes::kEntryLive);

  const std::vector<EMENVELOPE*> local = List("PETROV", EML_BOX_LOCAL_RECEIVED);
  ASSERT_EQ(local.size(), 1u);
  ReceiveAnswer() = 1;
  Configure("PETROV");
  SetPostOfficeConnectionFlag(0);  // local envelopes need no log-on
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), local[0]), 0);
  ASSERT_EQ(ReceivedMessages().size(), 2u);
  EXPECT_EQ(ReceivedMessages()[1].contents, std::vector<std::string>{Source("REPORT.TXT")});
  EXPECT_EQ(ReadEntries(local_ / "LOCAL.BOX").back().marker, kEntryDeleted);
}

// Listed with the whole local box, a received envelope is delivered once: listed again
// after it was taken, it is no longer there.
TEST_F(ReceivingTest, ALocalEnvelopeIsDeliveredOnlyWhileItIsInTheLocalBox) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}));
  // The first receive is refused, so the envelope is left in the local box with status RECEIVED.
  ReceiveAnswer() = 0;
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), List("PETROV", EML_BOX_USER)[0]), 0);
  ReceiveAnswer() = 1;
  EMENVELOPE* received = nullptr;
  for (EMENVELOPE* envelope : List("PETROV", EML_BOX_LOCAL_ALL))
    if (envelope->status == EML_STATUS_RECEIVED) received = envelope;
  ASSERT_NE(received, nullptr);
  SetPostOfficeConnectionFlag(0);
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), received), 0);
  // Once the first receive has taken it, the same local envelope is gone from the box and a second
  // receive returns 1 without delivering anything.
  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), received), 1);
  ASSERT_EQ(ReceivedMessages().size(), 2u);
  EXPECT_EQ(ReceivedMessages()[1].contents, std::vector<std::string>{Source("REPORT.TXT")});
  EXPECT_EQ(FilesIn(inbox_).size(), 1u);
}

TEST_F(ReceivingTest, WithoutReceiveDirectoryTheClientGetsTheLocalStoredFiles) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}));
  // With no receive directory the client gets the packed file from the local MAILFIL: "m" + six
  // digits + ".fil" is 1 + 6 + 4 = 11 characters.
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(false), List("PETROV", EML_BOX_USER)[0]), 0);
  ASSERT_EQ(ReceivedMessages().size(), 1u);
  const Received& got = ReceivedMessages()[0];
  EXPECT_TRUE(got.stored[0].size() == 11 && EndsWithNumbered(got.stored[0], "m", ".fil")) << got.stored[0];
  EXPECT_EQ(got.flags[0] & EML_FILE_PACKED, EML_FILE_PACKED);
  EXPECT_TRUE(fs::exists(local_ / "MAILFIL" / got.stored[0]));
  EXPECT_TRUE(FilesIn(inbox_).empty());
}

TEST_F(ReceivingTest, RecordStaysPendingWhileARecipientOnAnotherNodeWaits) {
  // SIDOROV is on host BBB, so PETROV's receipt alone does not finish the record, and the stored
  // file stays in the post office MAILFIL.
  SendAs("IVANOV", Letter({"PETROV.AAA", "SIDOROV.BBB"}, {SourceFile("NOTE.TXT", 50)}));
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), List("PETROV", EML_BOX_USER)[0]), 0);
  const envelopes::MailBox record = LastCentralRecord();
  EXPECT_EQ(record.kind, envelopes::kRecordWritten);
  EXPECT_EQ(record.recipients[0].state, EML_DELIVERY_RECEIVED);
  EXPECT_EQ(record.recipients[1].state, EML_DELIVERY_NODE);
  EXPECT_EQ(FilesIn(post_ / "MAILFIL").size(), 1u);
}

// An envelope written into the post office by someone else, with names that point out of
// the directories they are joined to: such a file is never written, and as the envelope
// cannot be received whole it stays in the box.
TEST_F(ReceivingTest, NamesWithPathsAreRefusedAndTheEnvelopeStaysInItsBox) {
  // m000011 holds an archive entry with a path, m000012 is the good plain file, and m000013 holds
  // EVIL.TXT under a file entry named "..\\EVIL".
  WriteBytes(post_ / "MAILFIL" / "m000011.fil", StoredZip({{"sub/SUB.TXT", "nested"}}));
  WriteBytes(post_ / "MAILFIL" / "m000012.fil", "good bytes");
  WriteBytes(post_ / "MAILFIL" / "m000013.fil", StoredZip({{"EVIL.TXT", "evil"}}));
  const fixtures::FileEntrySpec good{.name = "GOOD", .extension = "TXT", .number = "000012"};
  // Each crafted entry rides alongside the good file. If the good file were delivered before the
  // bad one was refused, the receive would be partial and the Snapshot comparison would catch it.
  const std::vector<fixtures::FileEntrySpec> crafted = {
      {.name = "X", .extension = "TXT", .number = "..\\..\\"},
      {.name = "SUB", .extension = "TXT", .number = "000011", .flags = 1},
      {.name = "..\\EVIL", .extension = "TXT", .number = "000013", .flags = 1}};
  // Every pass appends one more record and box entry, so listed.back() is the crafted envelope of
  // this pass.
  for (const fixtures::FileEntrySpec& file : crafted) {
    fixtures::RecordSpec spec;
    spec.stamp = {1, 2, 96, 10, 0, 0};
    spec.sender_name = "IVANOV";
    spec.sender_host = "AAA";
    spec.subject = "crafted";
    spec.files = {good, file};
    spec.recipients = {{.name = "PETROV", .host = "AAA"}};
    const int32_t at = fixtures::AppendCentralRecord((post_ / "MAIL.BOX").string(), spec);
    fixtures::AppendBoxEntry((post_ / "PETROV.BOX").string(), {.stamp = spec.stamp, .position = at});
    const std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
    const std::map<std::string, std::string> before = Snapshot();

    EXPECT_EQ(EMLReceiveEnvelope(Receiver(), listed.back()), 1) << file.name;

    EXPECT_TRUE(ReceivedMessages().empty());
    // An unchanged Snapshot shows that not even the good file was written and no mark was made.
    EXPECT_EQ(Snapshot(), before) << file.name;
    EXPECT_FALSE(fs::exists(dirs_.root() / "EVIL.TXT"));
  }
}

// Names longer than 8 + 3 characters or in lower case: the file entry keeps the short form
// in capitals, and that is the name the archive holds.
TEST_F(ReceivingTest, FilesWithLongAndLowerCaseNamesArrive) {
  const std::vector<std::string> names = {"longfilename.txt", "data.json", "report.txt", "readme", "a.b.c.d.e"};
  std::vector<std::string> files;
  for (const std::string& name : names) files.push_back(SourceFile(name, 700));
  SendAs("IVANOV", Letter({"PETROV.AAA"}, files));
  const std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
  ASSERT_EQ(listed.size(), 1u);
  for (int i = 0; i < listed[0]->files->count; ++i)
    EXPECT_EQ(listed[0]->files->items[i]->flags & EML_FILE_PACKED, EML_FILE_PACKED) << names[i];

  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed[0]), 0);

  ASSERT_EQ(ReceivedMessages().size(), 1u);
  const Received& got = ReceivedMessages()[0];
  EXPECT_EQ(got.names, (std::vector<std::string>{"LONGFILE.TXT", "DATA.JSO", "REPORT.TXT", "README.", "A.B.C.D.E"}));
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(got.contents[i], Source(names[i])) << names[i];
  EXPECT_EQ(FilesIn(inbox_).size(), names.size());
  EXPECT_TRUE(FilesIn(post_ / "MAILFIL").empty());
}

// Letters packed before the archive took the entry's name hold the file's long name.
TEST_F(ReceivingTest, OlderArchivesHoldingTheLongNameAreStillUnpacked) {
  // The archive entry carries the long name while the file entry carries the short form
  // LONGFILE.TXT, so the receive has to find the member under the long name.
  WriteBytes(post_ / "MAILFIL" / "m000021.fil", StoredZip({{"longfilename.txt", "long ago"}}));
  fixtures::RecordSpec spec;
  spec.stamp = {1, 2, 96, 10, 0, 0};
  spec.sender_name = "IVANOV";
  spec.sender_host = "AAA";
  spec.subject = "older";
  spec.files = {{.name = "LONGFILE", .extension = "TXT", .number = "000021", .flags = 1}};
  spec.recipients = {{.name = "PETROV", .host = "AAA"}};
  const int32_t at = fixtures::AppendCentralRecord((post_ / "MAIL.BOX").string(), spec);
  fixtures::AppendBoxEntry((post_ / "PETROV.BOX").string(), {.stamp = spec.stamp, .position = at});
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), List("PETROV", EML_BOX_USER)[0]), 0);
  ASSERT_EQ(ReceivedMessages().size(), 1u);
  EXPECT_EQ(ReceivedMessages()[0].contents, std::vector<std::string>{"long ago"});
}

// Blanks in the paths of the files sent and of the receive directory: the archiver's command
// lines quote them, and every file is packed and arrives.
TEST_F(ReceivingTest, PathsWithBlanksArePackedAndUnpacked) {
  const fs::path folder = dirs_.root() / "my documents";
  fs::create_directories(folder);
  std::string bytes;
  // 900 bytes of the repeating pattern "abcde", placed in a folder whose name contains a blank.
  for (int i = 0; i < 900; ++i) bytes += static_cast<char>('a' + i % 5);
  WriteBytes(folder / "annual report.txt", bytes);
  SendAs("IVANOV",
         Letter({"PETROV.AAA"}, {DosTestDirs::Dos(folder / "annual report.txt"), SourceFile("REPORT.TXT", 600)}));
  const std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
  ASSERT_EQ(listed.size(), 1u);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(listed[0]->files->items[i]->flags & EML_FILE_PACKED, EML_FILE_PACKED);

  // The receive directory also contains a blank, so the unpacking command line has to quote it as
  // well.
  inbox_ = dirs_.root() / "in box";
  fs::create_directories(inbox_);
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed[0]), 0);
  ASSERT_EQ(ReceivedMessages().size(), 1u);
  EXPECT_EQ(ReceivedMessages()[0].contents, (std::vector<std::string>{bytes, Source("REPORT.TXT")}));
  EXPECT_EQ(FilesIn(inbox_).size(), 2u);
}

// A file that does not reach the receive directory: nothing is offered as received, the
// envelope stays in its box and every file is as it was.
TEST_F(ReceivingTest, AnEnvelopeWhoseFilesCannotAllBeDeliveredStaysInItsBox) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  // Each case spoils the setup after the send and before the receive: the inbox removed, the last
  // stored file deleted, or the first stored file replaced with bytes that begin with a ZIP
  // signature but are no archive.
  const std::vector<Case> cases = {
      {"receive directory missing", [&] { fs::remove_all(inbox_); }},
      {"stored file missing", [&] { fs::remove(FilesIn(post_ / "MAILFIL").back()); }},
      {"archive damaged", [&] { WriteBytes(FilesIn(post_ / "MAILFIL").front(), "PK\x03\x04 not an archive"); }},
  };
  for (const Case& c : cases) {
    SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600), SourceFile("NOTE.TXT", 50)}));
    const std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
    ASSERT_EQ(listed.size(), 1u) << c.what;
    c.spoil();
    // Taken after spoiling, so only changes made by the receive itself can show up as a
    // difference.
    const std::map<std::string, std::string> before = Snapshot();

    EXPECT_EQ(EMLReceiveEnvelope(Receiver(), listed[0]), 1) << c.what;

    EXPECT_TRUE(ReceivedMessages().empty()) << c.what;
    EXPECT_EQ(Snapshot(), before) << c.what;
    EXPECT_EQ(List("PETROV", EML_BOX_USER).size(), 1u) << c.what;
    // Start afresh for the next case.
    for (const fs::path& dir : {post_ / "MAILFIL", local_ / "MAILFIL"}) {
      fs::remove_all(dir);
      fs::create_directories(dir);
    }
    // Empty boxes again, so the next case's send lists exactly one envelope.
    for (const char* box : {"MAIL.BOX", "IVANOV.BOX", "PETROV.BOX"}) fixtures::CreateEmptyFile(post_ / box);
    fs::create_directories(inbox_);
  }
}

// A receive directory the user may not write to (the receive runs as another user).
TEST_F(ReceivingTest, AReadOnlyReceiveDirectoryKeepsTheEnvelopeInItsBox) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}));
  EMENVELOPE* listed = List("PETROV", EML_BOX_USER)[0];
  // Everything under the root is opened to all users, so that the child running under another uid
  // is stopped only by the inbox losing its write bits.
  for (const auto& entry : fs::recursive_directory_iterator(dirs_.root()))
    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  fs::permissions(dirs_.root(), fs::perms::all, fs::perm_options::add);
  fs::permissions(inbox_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::map<std::string, std::string> before = Snapshot();
  const pid_t pid = fork();
  if (pid == 0) {
    // Drops to gid and uid 65534 before receiving. Exit code 100 marks a failed drop and stays
    // distinct from the receive result.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
    // The child's verdict travels back through its exit code: 0 only if the receive returned 1 and
    // delivered nothing.
    _exit(EMLReceiveEnvelope(Receiver(), listed) == 1 && ReceivedMessages().empty() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Snapshot(), before);

  // Writable again, the same envelope is received.
  fs::permissions(inbox_, fs::perms::owner_write, fs::perm_options::add);
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed), 0);
  ASSERT_EQ(ReceivedMessages().size(), 1u);
  EXPECT_EQ(ReceivedMessages()[0].contents, std::vector<std::string>{Source("REPORT.TXT")});
}

// The local copy cannot be saved (another program holds LOCAL.BOX): the post office is not
// touched, so the envelope is neither lost nor taken.
TEST_F(ReceivingTest, ALocalBoxThatCannotBeWrittenStopsTheReceiveBeforeThePostOffice) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}));
  EMENVELOPE* listed = List("PETROV", EML_BOX_USER)[0];
  // Created empty first, so that the holder below has a file to open and lock.
  fixtures::CreateEmptyFile(local_ / "LOCAL.BOX");
  const std::map<std::string, std::string> before = Snapshot();
  {
    // SH_DENYRW keeps the receive from opening LOCAL.BOX for as long as the holder lives.
    ulmex::DosFilePtr holder(platform::_fsopen(DosTestDirs::Dos(local_ / "LOCAL.BOX").c_str(), "r+b", SH_DENYRW));
    ASSERT_TRUE(holder);
    EXPECT_EQ(EMLReceiveEnvelope(Receiver(), listed), 1);
  }
  EXPECT_TRUE(ReceivedMessages().empty());
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(List("PETROV", EML_BOX_USER).size(), 1u);
}

TEST_F(ReceivingTest, EnvelopeFromAnotherNodeKeepsItsStampOfOrigin) {
  fixtures::RecordSpec spec;
  spec.stamp = {1, 2, 96, 10, 0, 0};
  spec.sender_name = "GATE";
  spec.sender_host = "BBB";
  spec.subject = "from afar";
  // A 12-character text followed by six bytes; the test expects those six bytes to become the
  // local entry's stamp, and the whole reference to keep its length of 12 + 6 = 18.
  spec.reference = std::string("REF-0001    ", 12) + std::string("\x05\x06\x5F\x0B\x0C\x0D", 6);
  spec.recipients = {{.name = "PETROV", .host = "AAA"}};
  const int32_t at = fixtures::AppendCentralRecord((post_ / "MAIL.BOX").string(), spec);
  fixtures::AppendBoxEntry((post_ / "PETROV.BOX").string(), {.stamp = spec.stamp, .position = at});
  ReceiveAnswer() = 0;  // keep the local copy to look at
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), List("PETROV", EML_BOX_USER)[0]), 0);
  const envelopes::UserBox local = ReadEntries(local_ / "LOCAL.BOX").back();
  EXPECT_EQ(local.stamp, (envelopes::RecordStamp{5, 6, 0x5F, 11, 12, 13}));
  EXPECT_EQ(ReadRecord(local_ / "LMAIL.BOX", local.position).referenceLength, 18);
}

TEST_F(ReceivingTest, BoxThatCannotBeOpenedIsAFailure) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  EMENVELOPE* listed = List("PETROV", EML_BOX_USER)[0];
  // Without PETROV.BOX the receive fails, and the unchanged LOCAL.BOX shows it stopped before any
  // local copy was saved.
  fs::remove(post_ / "PETROV.BOX");
  const std::string local_box = ReadBytes(local_ / "LOCAL.BOX");
  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), listed), 1);
  EXPECT_TRUE(ReceivedMessages().empty());
  EXPECT_EQ(ReadBytes(local_ / "LOCAL.BOX"), local_box);
}

TEST_F(ReceivingTest, RefusedCallsChangeNothing) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  EMENVELOPE* listed = List("PETROV", EML_BOX_USER)[0];
  const std::string box = ReadBytes(post_ / "PETROV.BOX");
  // Four refused calls in turn: a null envelope, a receiver other than Receiver(), an envelope
  // already marked RECEIVED, and a post office envelope with the connection flag cleared.
  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), nullptr), 1);
  EXPECT_EQ(EMLReceiveEnvelope(14, listed), 1);
  listed->status = EML_STATUS_RECEIVED;
  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), listed), 1);
  // The status is restored first, so the last refusal comes from the connection flag alone.
  listed->status = EML_STATUS_DELIVERED;
  SetPostOfficeConnectionFlag(0);
  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), listed), 1);
  EXPECT_TRUE(ReceivedMessages().empty());
  EXPECT_EQ(ReadBytes(post_ / "PETROV.BOX"), box);
}

TEST_F(ReceivingTest, BroadcastEnvelopeIsReceivedByEveryUserAndItsBoxStaysAsItWas) {
  WriteBytes(post_ / "MAILFIL" / "m000020.fil", "to all");
  fixtures::RecordSpec spec;
  spec.stamp = {3, 4, 96, 9, 0, 0};
  spec.sender_name = "IVANOV";
  spec.sender_host = "AAA";
  spec.subject = "all";
  spec.files = {{.name = "ALL", .extension = "TXT", .number = "000020"}};
  // The record has no recipients and its only entry is in VSEM.BOX, which both users list as their
  // broadcast box.
  const int32_t at = fixtures::AppendCentralRecord((post_ / "MAIL.BOX").string(), spec);
  fixtures::AppendBoxEntry((post_ / "VSEM.BOX").string(), {.stamp = spec.stamp, .position = at});
  const std::string broadcast_box = ReadBytes(post_ / "VSEM.BOX");
  const std::string records = ReadBytes(post_ / "MAIL.BOX");

  for (const char* user : {"PETROV", "SIDOROV"}) {
    const std::vector<EMENVELOPE*> listed = List(user, EML_BOX_BROADCAST);
    ASSERT_EQ(listed.size(), 1u) << user;
    ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed[0]), 0) << user;
    EXPECT_EQ(ReadEntries(local_ / "LOCAL.BOX").back().kind, envelopes::kEntryLocalBroadcast);
  }
  ASSERT_EQ(ReceivedMessages().size(), 2u);
  EXPECT_EQ(ReceivedMessages()[1].boxKind, EML_BOX_LOCAL_BROADCAST);
  EXPECT_EQ(ReceivedMessages()[1].contents, std::vector<std::string>{"to all"});
  // Receiving a broadcast writes only to the local side; neither VSEM.BOX nor MAIL.BOX changes,
  // however many users receive it.
  EXPECT_EQ(ReadBytes(post_ / "VSEM.BOX"), broadcast_box);
  EXPECT_EQ(ReadBytes(post_ / "MAIL.BOX"), records);
}

TEST_F(ReceivingTest, ReceiptOfADoneSentItemClosesIt) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), List("PETROV", EML_BOX_USER)[0]), 0);
  const std::vector<EMENVELOPE*> sent = List("IVANOV", EML_BOX_SENT);
  ASSERT_FALSE(sent.empty());
  // After PETROV's receive the sender's listing holds the item, and receiving it gives a RECEIPT
  // message and closes both the sent item and the record.
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), sent[0]), 0);
  ASSERT_EQ(ReceivedMessages().size(), 2u);
  EXPECT_EQ(ReceivedMessages()[1].status, EML_STATUS_RECEIPT);
  EXPECT_EQ(ReadEntries(post_ / "IVANOV.BOX")[0].status, EML_STATUS_CLOSED);
  EXPECT_EQ(LastCentralRecord().kind, envelopes::kRecordClosed);
}

TEST_F(ReceivingTest, ReceiptWithoutItsSentItemIsAFailure) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  EMENVELOPE* sent = List("IVANOV", EML_BOX_SENT)[0];
  // Changing the first stamp byte leaves the envelope matching no sent item in IVANOV.BOX.
  sent->stamp[0] ^= 0x1F;
  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), sent), 1);
  EXPECT_TRUE(ReceivedMessages().empty());
}

}  // namespace
}  // namespace receiving_tests
