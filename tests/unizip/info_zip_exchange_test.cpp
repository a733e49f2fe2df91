// Archives cross between the archiver and Info-ZIP, the independent implementation of the
// format: what we pack, unzip lists and extracts with the same bytes; what zip packs, we
// unpack. Files of every kind that matter to the mail: empty, text, incompressible, names
// with Cyrillic letters of code page 866.
#include <fcntl.h>
#include <sys/stat.h>

#include <array>

#include "archiver_fixture.h"
#include "platform/codepage.h"

namespace {

struct PackCase {
  const char* label;
  const char* name;  // the DOS name, stored in the archive as it is
  size_t size;
  bool compressible;
  const char* host_name = nullptr;  // the file's name on the host, when not the DOS name
};

class PackForInfoZip : public ArchiverTest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(PackForInfoZip, UnzipListsAndExtractsTheSameBytes) {
  const PackCase& c = GetParam();
  std::string content = sample_bytes(c.size, c.compressible);
  write_file(std::string("OUT/") + (c.host_name ? c.host_name : c.name), content);
  mkdir("MAIL");
  ASSERT_EQ(pack(std::string("pkzip -S -j C:\\MAIL\\M000001.FIL C:\\OUT\\") + c.name), UNIZIP_OK);

  std::string names;
  ASSERT_EQ(run_tool({"unzip", "-Z1", host("MAIL/M000001.FIL")}, &names), 0);
  EXPECT_EQ(names, std::string(c.name) + "\n") << "one entry, under the file's own name, no directory";
  // The name is in the DOS code page: no UTF-8 flag (bit 11) in the local or central header.
  const std::string archive = read_file("MAIL/M000001.FIL");
  const size_t central = archive.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  EXPECT_EQ(static_cast<unsigned char>(archive[7]) & 0x08, 0) << "local header";
  EXPECT_EQ(static_cast<unsigned char>(archive[central + 9]) & 0x08, 0) << "central directory";
  std::string verbose;
  ASSERT_EQ(run_tool({"unzip", "-Z", "-v", host("MAIL/M000001.FIL")}, &verbose), 0);
  if (c.size > 0) {
    EXPECT_NE(verbose.find("deflated"), std::string::npos) << verbose;
  }
  ASSERT_EQ(run_tool({"unzip", "-tq", host("MAIL/M000001.FIL")}), 0) << "the CRC and sizes hold";

  mkdir("PEER");
  ASSERT_EQ(run_tool({"unzip", "-q", "-o", host("MAIL/M000001.FIL"), "-d", host("PEER")}), 0);
  EXPECT_EQ(listing(host("PEER")), std::vector<std::string>{c.name});
  EXPECT_TRUE(read_file(std::string("PEER/") + c.name) == content);
  EXPECT_EQ(listing(host("MAIL")), std::vector<std::string>{"M000001.FIL"}) << "no temporary file stays";
}

const std::string kCyrillicName = platform::cp866("ОТЧЁТ.TXT");
// In code page 866 "сад" is E1 A0 A4, which also reads as UTF-8; "рАА" is E0 80 80, which libzip
// takes for UTF-8 too (it does not look for overlong forms).
const std::string kCyrillicLowerName = platform::cp866("сад.txt");
const std::string kCyrillicMixedName = platform::cp866("рАА.txt");

INSTANTIATE_TEST_SUITE_P(Files, PackForInfoZip,
                         ::testing::Values(PackCase{"Text", "REPORT.TXT", 600 * 1024, true},
                                           PackCase{"Incompressible", "IMAGE.BMP", 300 * 1024, false},
                                           PackCase{"Empty", "EMPTY.DAT", 0, true},
                                           PackCase{"NoExtension", "README", 700, true},
                                           PackCase{"Cyrillic866", kCyrillicName.c_str(), 5000, true},
                                           PackCase{"Cyrillic866ReadsAsUtf8", kCyrillicLowerName.c_str(), 5000, true, "сад.txt"},
                                           PackCase{"Cyrillic866LibzipTakesForUtf8", kCyrillicMixedName.c_str(), 5000, true,
                                                    "рАА.txt"}),
                         [](const auto& info) { return std::string(info.param.label); });

using InfoZipArchive = ArchiverTest;

// zip -j makes the archive; only the named entry is written, under the case it has in the
// archive, with its bytes and date.
TEST_F(InfoZipArchive, UnpacksTheNamedEntryOfAZipMadeArchive) {
  std::string wanted = sample_bytes(200 * 1024, true, 7);
  write_file("SRC/DEEP/Letter.Txt", wanted);
  write_file("SRC/OTHER.BIN", sample_bytes(1000, false));
  write_file("SRC/THIRD.TXT", "third");
  ::utimensat(AT_FDCWD, host("SRC/DEEP/Letter.Txt").c_str(),
              std::array<timespec, 2>{timespec{0, UTIME_OMIT}, timespec{946684800, 0}}.data(), 0);
  ASSERT_EQ(run_tool({"zip", "-q", "-j", host("IN.ZIP"), host("SRC/OTHER.BIN"), host("SRC/DEEP/Letter.Txt"),
                      host("SRC/THIRD.TXT")}),
            0);
  mkdir("RECV");

  ASSERT_EQ(unpack("pkunzip -o C:\\IN.ZIP C:\\RECV LETTER.TXT"), UNIZIP_OK);
  EXPECT_EQ(listing(host("RECV")), std::vector<std::string>{"Letter.Txt"});
  EXPECT_TRUE(read_file("RECV/Letter.Txt") == wanted);
  struct stat st {};
  ASSERT_EQ(::stat(host("RECV/Letter.Txt").c_str(), &st), 0);
  EXPECT_NEAR(static_cast<double>(st.st_mtime), 946684800.0, 2.0) << "the entry's date is kept";
}

TEST_F(InfoZipArchive, UnpacksStoredEntriesAndCyrillicNamesWithoutRegardToCase) {
  std::string content = sample_bytes(3000, false, 3);
  std::string upper = platform::cp866("ПИСЬМО.ТХТ");
  write_file("SRC/" + upper, content);
  ASSERT_EQ(run_tool({"zip", "-q", "-0", "-j", host("STORED.ZIP"), host("SRC/" + upper)}), 0);
  mkdir("RECV");

  ASSERT_EQ(unpack("pkunzip -o C:\\STORED.ZIP C:\\RECV " + platform::cp866("письмо.тхт")), UNIZIP_OK);
  // The entry's DOS name (code page 866) is kept on the host in UTF-8.
  EXPECT_EQ(listing(host("RECV")), std::vector<std::string>{"ПИСЬМО.ТХТ"});
  EXPECT_TRUE(read_file("RECV/ПИСЬМО.ТХТ") == content);
}

// Our own archive read back by our own unpacking: what the library's packing and receiving
// do to every file of an envelope.
TEST_F(InfoZipArchive, OwnArchiveRoundTripsThroughBothOrdinals) {
  std::string content = sample_bytes(123457, true, 11);
  write_file("LOCAL/NOTES.DOC", content);
  mkdir("FILES");
  mkdir("RECV");
  ASSERT_EQ(pack("pkzip -S -j C:\\FILES\\M000042.FIL C:\\LOCAL\\NOTES.DOC"), UNIZIP_OK);
  ASSERT_EQ(unpack("pkunzip -o C:\\FILES\\M000042.FIL C:\\RECV NOTES.DOC"), UNIZIP_OK);
  EXPECT_TRUE(read_file("RECV/NOTES.DOC") == content);
}

// Paths with blanks go in double quotes; without them the line has too many words.
TEST_F(InfoZipArchive, QuotedPathsMayHoldBlanks) {
  std::string content = sample_bytes(7000, true, 5);
  write_file("MY FILES/MY NOTE.TXT", content);
  mkdir("MY MAIL");
  mkdir("MY MAIL/IN BOX");
  ASSERT_EQ(pack("pkzip -S -j \"C:\\MY MAIL\\M000001.FIL\" \"C:\\MY FILES\\MY NOTE.TXT\""), UNIZIP_OK);
  EXPECT_EQ(unpack("pkunzip -o C:\\MY MAIL\\M000001.FIL C:\\MY MAIL\\IN BOX MY NOTE.TXT"), UNIZIP_E_COMMAND);
  ASSERT_EQ(unpack("pkunzip -o \"C:\\MY MAIL\\M000001.FIL\" \"C:\\MY MAIL\\IN BOX\" \"MY NOTE.TXT\""), UNIZIP_OK);
  EXPECT_TRUE(read_file("MY MAIL/IN BOX/MY NOTE.TXT") == content);
}

// Archives of files with longer names hold the long name; DOS knows such a file by its short
// form, and that is the name it is asked for and written under.
TEST_F(InfoZipArchive, AnEntryWithALongNameIsFoundAndWrittenByItsShortForm) {
  write_file("SRC/longfilename.txt", "long");
  write_file("SRC/data.json", "json");
  write_file("SRC/readme", "plain");
  mkdir("RECV");
  for (const auto& [file, asked, written] : std::vector<std::array<std::string, 3>>{
           {"longfilename.txt", "LONGFILE.TXT", "LONGFILE.TXT"},
           {"data.json", "data.jso", "DATA.JSO"},
           {"readme", "README", "readme"}}) {
    ASSERT_EQ(pack("pkzip -S -j C:\\ARC.FIL C:\\SRC\\" + file), UNIZIP_OK) << file;
    ASSERT_EQ(unpack("pkunzip -o C:\\ARC.FIL C:\\RECV " + asked), UNIZIP_OK) << file;
    EXPECT_EQ(listing(host("RECV")), std::vector<std::string>{written}) << file;
    EXPECT_EQ(read_file("RECV/" + written), read_file("SRC/" + file));
    fs::remove(host("RECV/" + written));
  }
  EXPECT_EQ(unpack("pkunzip -o C:\\ARC.FIL C:\\RECV READ"), UNIZIP_E_NOENTRY);
}

}  // namespace
