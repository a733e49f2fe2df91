// Packing of an envelope's files into the local file directory: which files go through the
// archiver, what the items then name, the size sum, and that the archives are plain ZIP.
#include <algorithm>
#include <cstdlib>

#include "fixtures/message_capture.h"
#include "fixtures/scratch_dir.h"
#include "fixtures/sending_fixture.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/envelopes/envelope_packing.h"

namespace sending_tests {
namespace {

TEST(PackingDecision, FollowsArcExtAndCyrillicNames) {
  ulmex::ArcSettings arc;
  struct Case {
    const char* path;
    bool packed;
  };
  const std::string cyrillic = "C:\\TMP\\" + platform::cp866("отчёт") + ".txt";
  const Case cases[] = {
      {"C:\\TMP\\report.doc", true},  {"C:\\TMP\\REPORT.ZIP", false}, {"C:\\TMP\\a.zip", false},
      {"C:\\TMP\\a.his", false},      {"C:\\TMP\\a.h", true},         {"C:\\TMP\\noext", true},
      {cyrillic.c_str(), false},      {"C:\\ПАПКА\\plain.txt", true},
  };
  for (const Case& c : cases) EXPECT_EQ(envelopes::PackingWanted(arc, c.path), c.packed) << c.path;
  arc.arc_ext = ";;DOC;";
  EXPECT_FALSE(envelopes::PackingWanted(arc, "x.doc"));
  EXPECT_TRUE(envelopes::PackingWanted(arc, "x.zip"));
  arc.arc = 0;
  EXPECT_FALSE(envelopes::PackingWanted(arc, "x.txt"));
}

class Packing : public SendingTest {
 protected:
  // Packs one envelope holding these files; the items as packing left them.
  EMENVELOPE* Pack(const std::vector<std::string>& files) {
    EMENVELOPE* envelope = Letter({}, files);
    envelopes::PackEnvelope(*envelope);
    return envelope;
  }
  uint32_t StoredSize(const EMFILEITEM* item) {
    return static_cast<uint32_t>(fs::file_size(local_ / "MAILFIL" / item->storedFile));
  }
};

TEST_F(Packing, SmallExcludedAndFailedFilesAreCopiedTheRestZipped) {
  const std::string big = SourceFile("big.txt", 600);
  const std::string small = SourceFile("small.txt", 100);
  const std::string zip = SourceFile("REPORT.ZIP", 600);
  const std::string missing = DosTestDirs::Dos(dirs_.root() / "missing.txt");
  EMENVELOPE* envelope = Pack({big, small, zip, missing});
  EMFILEITEM** items = envelope->files->items;
  EXPECT_EQ(items[0]->flags & EML_FILE_PACKED, EML_FILE_PACKED);
  EXPECT_LT(StoredSize(items[0]), 600u);
  EXPECT_EQ(items[1]->flags & EML_FILE_PACKED, 0);
  EXPECT_EQ(StoredSize(items[1]), 100u);
  EXPECT_EQ(items[2]->flags & EML_FILE_PACKED, 0);
  EXPECT_EQ(StoredSize(items[2]), 600u);
  EXPECT_EQ(items[3]->storedFile, nullptr) << "a file that cannot be read gets no stored copy";
  EXPECT_EQ(envelope->size, StoredSize(items[0]) + 100u + 600u);
  envelope_records::FreeEnvelope(envelope);
}

// Scratch directories of sends that died while packing go with the next packing; those of
// living ones, or just being made, stay; the packing's own goes when it is done.
TEST_F(Packing, ScratchDirectoriesNoLivingProcessOwnsAreRemoved) {
  const fs::path files = local_ / "MAILFIL";
  auto scratch = [&](const char* name, bool owner_file, std::time_t mtime) {
    fixtures::MakeScratchDir(files / name, {{"BIG.TXT", "a file to send, renamed"}}, owner_file ? "packing.owner" : nullptr,
                             mtime);
  };
  const std::time_t now = platform::clock().wall_time();
  scratch("P000501.TMP", true, now - 3600);   // its owner died
  scratch("P000502.TMP", true, now - 3600);   // its owner lives (held below)
  scratch("P000503.TMP", false, now - 3600);  // died before it had an owner file
  scratch("P000504.TMP", false, now);         // its owner is making it
  scratch("P000505.TMP", true, now);          // its owner died at once: no need to wait
  const int held = platform::sopen(DosTestDirs::Dos(files / "P000502.TMP" / "packing.owner").c_str(), O_RDWR, SH_DENYRW);
  ASSERT_GE(held, 0);

  EMENVELOPE* envelope = Pack({SourceFile("big.txt", 600)});
  platform::close(held);

  EXPECT_EQ(envelope->files->items[0]->flags & EML_FILE_PACKED, EML_FILE_PACKED) << "packed from a scratch directory";
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(files))
    if (entry.is_directory()) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"P000502.TMP", "P000504.TMP"}));
  envelope_records::FreeEnvelope(envelope);
}

TEST_F(Packing, ArcZeroStoresPlainCopies) {
  ulmex::MutableMailSettings().arc.arc = 0;
  EMENVELOPE* envelope = Pack({SourceFile("big.txt", 4000)});
  EXPECT_EQ(envelope->files->items[0]->flags & EML_FILE_PACKED, 0);
  EXPECT_EQ(envelope->size, 4000u);
  envelope_records::FreeEnvelope(envelope);
}

TEST_F(Packing, UnpackedStoredCopyIsPackedUnderTheFilesOwnName) {
  // An item that already has a plain stored copy (as a listed envelope does).
  const std::string original(1000, 'q');
  WriteBytes(local_ / "MAILFIL" / "m000077.fil", original);
  EMENVELOPE* envelope = envelope_records::NewEnvelope();
  EMFILEITEM* item = envelope_records::NewFileItem();
  item->name = envelope_records::CopyText("LETTER.TXT");
  item->storedFile = envelope_records::CopyText("m000077.fil");
  envelope_records::AppendFileItem(envelope->files, item);
  envelopes::PackEnvelope(*envelope);
  EXPECT_EQ(item->flags & EML_FILE_PACKED, EML_FILE_PACKED);
  EXPECT_FALSE(fs::exists(local_ / "MAILFIL" / "LETTER.TXT"));
  const fs::path out = dirs_.MailDir("out");
  const std::string command = "unzip -qq -o " + (local_ / "MAILFIL" / "m000077.fil").string() + " -d " + out.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadBytes(out / "LETTER.TXT"), original);
  envelope_records::FreeEnvelope(envelope);
}

TEST_F(Packing, FailedRepackKeepsTheCopyUnderItsStoredName) {
  // A quote in the file's own name cannot stand on the archiver's command line: the call fails.
  const std::string original(1000, 'r');
  WriteBytes(local_ / "MAILFIL" / "m000078.fil", original);
  EMENVELOPE* envelope = envelope_records::NewEnvelope();
  EMFILEITEM* item = envelope_records::NewFileItem();
  item->name = envelope_records::CopyText("MY\"NOTE.TXT");
  item->storedFile = envelope_records::CopyText("m000078.fil");
  envelope_records::AppendFileItem(envelope->files, item);
  envelopes::PackEnvelope(*envelope);
  EXPECT_EQ(item->flags & EML_FILE_PACKED, 0);
  EXPECT_STREQ(item->storedFile, "m000078.fil");
  EXPECT_EQ(ReadBytes(local_ / "MAILFIL" / "m000078.fil"), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(local_ / "MAILFIL"), fs::directory_iterator()), 1)
      << "nothing is left beside the copy";
  EXPECT_EQ(envelope->size, 1000u);
  envelope_records::FreeEnvelope(envelope);
}

// A file with a long name is packed from a copy under its entry's name; when another
// program writes to the file, that copy fails and the user is told once, not again by the
// plain copy.
TEST_F(Packing, ALockedFileWithALongNameIsReportedOnce) {
  platform::automation::reset();
  MessageCapture capture;
  const std::string path = SourceFile("longfilename.txt", 2000);
  ulmex::DosFilePtr writer(platform::_fsopen(path.c_str(), "r+b", SH_DENYNONE));
  ASSERT_TRUE(writer);
  EMENVELOPE* envelope = Pack({path});
  EXPECT_EQ(envelope->files->items[0]->storedFile, nullptr);
  EXPECT_EQ(capture.shown.size(), 1u);
  envelope_records::FreeEnvelope(envelope);
  platform::automation::reset();
}

TEST_F(Packing, ArchiveIsListedAndExtractedByInfoZip) {
  const std::string content = std::string(3000, 'x') + "end";
  const fs::path source = dirs_.MailDir("src") / "memo.txt";
  WriteBytes(source, content);
  EMENVELOPE* envelope = Pack({DosTestDirs::Dos(source)});
  const fs::path archive = local_ / "MAILFIL" / envelope->files->items[0]->storedFile;
  const fs::path listing = dirs_.root() / "listing.txt";
  ASSERT_EQ(std::system(("unzip -Z1 " + archive.string() + " > " + listing.string()).c_str()), 0);
  // One entry, without directory, under the name the file entry keeps.
  EXPECT_EQ(ReadBytes(listing), "MEMO.TXT\n");
  const fs::path out = dirs_.MailDir("out");
  ASSERT_EQ(std::system(("unzip -qq " + archive.string() + " -d " + out.string()).c_str()), 0);
  EXPECT_EQ(ReadBytes(out / "MEMO.TXT"), content);
  envelope_records::FreeEnvelope(envelope);
}

}  // namespace
}  // namespace sending_tests
