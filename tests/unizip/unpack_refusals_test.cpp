// What the archiver refuses, and what it leaves behind when it does: nothing. Entry names
// that would leave the destination, damaged archives, missing files, files in use, and
// command lines it does not understand.
#include <zip.h>

#include "archiver_fixture.h"
#include "fixtures/held_file.h"
#include "platform/dos_files.h"

namespace {

class Refusals : public ArchiverTest {
 protected:
  void SetUp() override {
    ArchiverTest::SetUp();
    mkdir("WORK/RECV");
    write_file("WORK/LETTER.TXT", sample_bytes(5000, true));
  }

  // An archive whose entries carry exactly these names (raw bytes, as a hostile peer
  // would write them), each holding its own name as data.
  void write_archive(const std::string& rel, const std::vector<std::string>& names) const {
    int error = 0;
    zip_t* zip = zip_open(host(rel).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const std::string& name : names) {
      zip_source_t* data = zip_source_buffer(zip, name.data(), name.size(), 0);
      ASSERT_GE(zip_file_add(zip, name.c_str(), data, ZIP_FL_ENC_CP437), 0) << name;
    }
    ASSERT_EQ(zip_close(zip), 0);
  }

  // Everything below WORK, so a refusal shows it wrote nothing anywhere there.
  std::vector<std::string> work_tree() const {
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(host("WORK")))
      paths.push_back(fs::relative(e.path(), host("WORK")).string());
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

TEST_F(Refusals, NamesThatLeaveTheDestinationAreNeverWritten) {
  const std::vector<std::string> hostile = {"..\\x", "../x", "/etc/x", "\\x", "a/b", "a\\b", "C:x", "..", "."};
  write_archive("WORK/EVIL.ZIP", hostile);
  std::vector<std::string> before = work_tree();
  for (const std::string& name : hostile) {
    EXPECT_EQ(unpack("pkunzip -o C:\\WORK\\EVIL.ZIP C:\\WORK\\RECV " + name), UNIZIP_E_UNSAFE) << name;
  }
  // The last component alone does not reach an entry stored with a directory.
  EXPECT_EQ(unpack("pkunzip -o C:\\WORK\\EVIL.ZIP C:\\WORK\\RECV b"), UNIZIP_E_NOENTRY);
  EXPECT_EQ(unpack("pkunzip -o C:\\WORK\\EVIL.ZIP C:\\WORK\\RECV x"), UNIZIP_E_NOENTRY);
  EXPECT_EQ(work_tree(), before);
  EXPECT_FALSE(fs::exists(root_.dir() + "/x"));
  EXPECT_FALSE(fs::exists(root_.c() + "/x"));
}

TEST_F(Refusals, DamagedArchivesFailAndLeaveNothing) {
  ASSERT_EQ(pack("pkzip -S -j C:\\WORK\\GOOD.FIL C:\\WORK\\LETTER.TXT"), UNIZIP_OK);
  const std::string good = read_file("WORK/GOOD.FIL");
  // The first byte of deflated data: after the 30-byte local header, the name and the extra field.
  const size_t data_start = 30 + static_cast<uint8_t>(good[26]) + 256u * static_cast<uint8_t>(good[27]) +
                            static_cast<uint8_t>(good[28]) + 256u * static_cast<uint8_t>(good[29]);
  std::string flipped = good;
  flipped[data_start + 40] ^= 0x55;  // an inflate or CRC error
  std::string bad_crc = good;
  bad_crc[14] ^= 0x01;               // the local header's CRC no longer matches the data
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"text", "This is not an archive at all.\r\n"},
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"no central directory", good.substr(0, good.size() - 22)},
      {"flipped data byte", flipped},
      {"wrong crc", bad_crc},
  };
  for (const auto& [label, bytes] : damaged) {
    write_file("WORK/BAD.FIL", bytes);
    std::vector<std::string> before = work_tree();
    EXPECT_EQ(unpack("pkunzip -o C:\\WORK\\BAD.FIL C:\\WORK\\RECV LETTER.TXT"), UNIZIP_E_BADZIP) << label;
    EXPECT_EQ(work_tree(), before) << label;
  }
}

// A small archive of a large entry (8 MiB of zeros deflate to a few kilobytes): the -m
// bound refuses it before a byte is written, and an entry that holds more than it declares
// is stopped at its declared size. Neither leaves anything behind.
TEST_F(Refusals, EntriesBeyondTheirBoundOrTheirDeclaredSizeAreRefused) {
  constexpr size_t kBomb = 8u << 20;
  const std::string zeros(kBomb, '\0');
  {
    int error = 0;
    zip_t* zip = zip_open(host("WORK/BOMB.FIL").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    zip_source_t* data = zip_source_buffer(zip, zeros.data(), zeros.size(), 0);
    ASSERT_GE(zip_file_add(zip, "BOMB.TXT", data, ZIP_FL_ENC_CP437), 0);
    ASSERT_EQ(zip_close(zip), 0);
  }
  const std::string bomb = read_file("WORK/BOMB.FIL");
  ASSERT_LT(bomb.size(), 64u * 1024);
  // The same archive declaring 1000 bytes in its local and central headers.
  std::string lying = bomb;
  const auto put_size = [&](size_t at) {
    lying[at] = static_cast<char>(1000 & 0xFF);
    lying[at + 1] = static_cast<char>(1000 >> 8);
    lying[at + 2] = lying[at + 3] = 0;
  };
  put_size(22);
  const size_t central = lying.rfind(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  put_size(central + 24);
  write_file("WORK/LYING.FIL", lying);

  const std::vector<std::string> before = work_tree();
  EXPECT_EQ(unpack("pkunzip -o -m1000000 C:\\WORK\\BOMB.FIL C:\\WORK\\RECV BOMB.TXT"), UNIZIP_E_TOOBIG);
  EXPECT_EQ(work_tree(), before);
  EXPECT_EQ(unpack("pkunzip -o C:\\WORK\\LYING.FIL C:\\WORK\\RECV BOMB.TXT"), UNIZIP_E_BADZIP);
  EXPECT_EQ(work_tree(), before);
  EXPECT_EQ(unpack("pkunzip -o -m" + std::to_string(kBomb) + " C:\\WORK\\BOMB.FIL C:\\WORK\\RECV BOMB.TXT"), UNIZIP_OK);
  EXPECT_EQ(fs::file_size(host("WORK/RECV/BOMB.TXT")), kBomb);
}

TEST_F(Refusals, MissingPiecesAreReportedAndChangeNothing) {
  ASSERT_EQ(pack("pkzip -S -j C:\\WORK\\A.FIL C:\\WORK\\LETTER.TXT"), UNIZIP_OK);
  const std::string archive = read_file("WORK/A.FIL");
  std::vector<std::string> before = work_tree();
  struct Case {
    const char* label;
    int (Refusals::*call)(const std::string&);
    const char* command;
    int result;
  };
  const Case cases[] = {
      {"no such entry", &Refusals::unpack, "pkunzip -o C:\\WORK\\A.FIL C:\\WORK\\RECV OTHER.TXT", UNIZIP_E_NOENTRY},
      {"no such archive", &Refusals::unpack, "pkunzip -o C:\\WORK\\NONE.FIL C:\\WORK\\RECV LETTER.TXT", UNIZIP_E_NOFILE},
      {"no destination", &Refusals::unpack, "pkunzip -o C:\\WORK\\A.FIL C:\\WORK\\NODIR LETTER.TXT", UNIZIP_E_NOPATH},
      {"destination is a file", &Refusals::unpack, "pkunzip -o C:\\WORK\\A.FIL C:\\WORK\\LETTER.TXT LETTER.TXT",
       UNIZIP_E_NOPATH},
      {"no file to pack", &Refusals::pack, "pkzip -S -j C:\\WORK\\A.FIL C:\\WORK\\NONE.TXT", UNIZIP_E_NOFILE},
      {"a directory to pack", &Refusals::pack, "pkzip -S -j C:\\WORK\\A.FIL C:\\WORK\\RECV", UNIZIP_E_NOFILE},
      {"no archive directory", &Refusals::pack, "pkzip -S -j C:\\WORK\\NODIR\\A.FIL C:\\WORK\\LETTER.TXT",
       UNIZIP_E_NOPATH},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((this->*c.call)(c.command), c.result) << c.label;
    EXPECT_EQ(work_tree(), before) << c.label;
  }
  EXPECT_TRUE(read_file("WORK/A.FIL") == archive) << "a failed pack keeps the archive that was there";
}

TEST_F(Refusals, OverwritingNeedsTheOptionAndAFileNoOneHoldsOpen) {
  ASSERT_EQ(pack("pkzip -S -j C:\\WORK\\A.FIL C:\\WORK\\LETTER.TXT"), UNIZIP_OK);
  const std::string letter = read_file("WORK/LETTER.TXT");
  write_file("WORK/RECV/letter.txt", "an older file of the same name");

  EXPECT_EQ(unpack("pkunzip C:\\WORK\\A.FIL C:\\WORK\\RECV LETTER.TXT"), UNIZIP_E_EXISTS);
  EXPECT_EQ(read_file("WORK/RECV/letter.txt"), "an older file of the same name");

  int held = platform::sopen("C:\\WORK\\RECV\\LETTER.TXT", O_RDONLY, SH_DENYNONE);
  ASSERT_GE(held, 0);
  EXPECT_EQ(unpack("pkunzip -o C:\\WORK\\A.FIL C:\\WORK\\RECV LETTER.TXT"), UNIZIP_E_ACCESS);
  platform::close(held);
  EXPECT_EQ(listing(host("WORK/RECV")), std::vector<std::string>{"letter.txt"});
  EXPECT_EQ(read_file("WORK/RECV/letter.txt"), "an older file of the same name");

  ASSERT_EQ(unpack("pkunzip -o C:\\WORK\\A.FIL C:\\WORK\\RECV LETTER.TXT"), UNIZIP_OK);
  EXPECT_EQ(listing(host("WORK/RECV")), std::vector<std::string>{"letter.txt"}) << "replaced, not doubled";
  EXPECT_TRUE(read_file("WORK/RECV/letter.txt") == letter);
}

// The archiver opens archives and the files it packs through the platform layer, with their
// share modes: a file another process holds denying others is not read behind its back.
TEST_F(Refusals, FilesAnotherProcessHoldsAreNotReadBehindItsBack) {
  ASSERT_EQ(pack("pkzip -S -j C:\\WORK\\A.FIL C:\\WORK\\LETTER.TXT"), UNIZIP_OK);
  {
    const fixtures::HeldFile archive(host("WORK/A.FIL"), "r+b", SH_DENYRW);
    ASSERT_TRUE(archive.held());
    EXPECT_NE(unpack("pkunzip -o C:\\WORK\\A.FIL C:\\WORK\\RECV LETTER.TXT"), UNIZIP_OK);
    EXPECT_TRUE(listing(host("WORK/RECV")).empty());
  }
  {
    const fixtures::HeldFile letter(host("WORK/LETTER.TXT"), "r+b", SH_DENYRW);
    ASSERT_TRUE(letter.held());
    EXPECT_NE(pack("pkzip -S -j C:\\WORK\\B.FIL C:\\WORK\\LETTER.TXT"), UNIZIP_OK);
  }
  EXPECT_EQ(unpack("pkunzip -o C:\\WORK\\A.FIL C:\\WORK\\RECV LETTER.TXT"), UNIZIP_OK);
  EXPECT_EQ(pack("pkzip -S -j C:\\WORK\\B.FIL C:\\WORK\\LETTER.TXT"), UNIZIP_OK);
}

TEST_F(Refusals, PackingReplacesAnExistingArchiveWhole) {
  write_file("WORK/OLD.TXT", "old");
  ASSERT_EQ(run_tool({"zip", "-q", "-j", host("WORK/A.FIL"), host("WORK/OLD.TXT")}), 0);
  ASSERT_EQ(pack("pkzip -S -j C:\\WORK\\A.FIL C:\\WORK\\LETTER.TXT"), UNIZIP_OK);
  std::string names;
  ASSERT_EQ(run_tool({"unzip", "-Z1", host("WORK/A.FIL")}, &names), 0);
  EXPECT_EQ(names, "LETTER.TXT\n");
}

TEST_F(Refusals, CommandLinesAreTakenOnlyInTheirOwnForms) {
  struct Case {
    const char* command;
    int pack_result;    // through ordinal 5
    int unpack_result;  // through ordinal 4
  };
  const Case cases[] = {
      {"pkzip -S -j C:\\WORK\\A.FIL C:\\WORK\\LETTER.TXT", UNIZIP_OK, UNIZIP_E_COMMAND},
      {"  PKZIP.EXE   -S\t-j  C:\\WORK\\A.FIL   C:\\WORK\\LETTER.TXT  ", UNIZIP_OK, UNIZIP_E_COMMAND},
      {"pkzip C:\\WORK\\A.FIL C:\\WORK\\LETTER.TXT", UNIZIP_OK, UNIZIP_E_COMMAND},
      {"pkzip -s -j C:\\WORK\\A.FIL C:\\WORK\\LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"pkzip -S -j -x C:\\WORK\\A.FIL C:\\WORK\\LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"pkzip -S -j C:\\WORK\\A.FIL", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"pkzip -S -j C:\\WORK\\A.FIL C:\\WORK\\LETTER.TXT C:\\WORK\\B.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"zip -S -j C:\\WORK\\A.FIL C:\\WORK\\LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"pkzipper -S -j C:\\WORK\\A.FIL C:\\WORK\\LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"pkunzip -o C:\\WORK\\A.FIL C:\\WORK\\RECV LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_OK},
      {"pkunzip -O C:\\WORK\\A.FIL C:\\WORK\\RECV LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"pkunzip -o -d C:\\WORK\\A.FIL C:\\WORK\\RECV LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"pkunzip -o C:\\WORK\\A.FIL C:\\WORK\\RECV", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      // Quoted words: a path, even one that begins with "-"; a quote must close and stand alone.
      {"pkzip -S -j \"C:\\WORK\\A.FIL\" \"C:\\WORK\\LETTER.TXT\"", UNIZIP_OK, UNIZIP_E_COMMAND},
      {"pkunzip -o \"C:\\WORK\\A.FIL\" \"C:\\WORK\\RECV\" \"LETTER.TXT\"", UNIZIP_E_COMMAND, UNIZIP_OK},
      {"pkunzip -o \"-o\" C:\\WORK\\RECV LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_NOFILE},
      {"pkunzip -o C:\\WORK\\A.FIL \"C:\\WORK\\RECV LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"pkunzip -o C:\\WORK\\A.FIL \"C:\\WORK\\RECV\"X LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"pkunzip -o C:\\WORK\\A.FIL C:\\WORK\\\"RECV\" LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"pkunzip -o C:\\WORK\\A.FIL \"\" LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      // The bound on what an entry may unpack to: digits after -m, nothing else.
      {"pkunzip -o -m1000000 C:\\WORK\\A.FIL C:\\WORK\\RECV LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_OK},
      {"pkunzip -o -m C:\\WORK\\A.FIL C:\\WORK\\RECV LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"pkunzip -o -m1k C:\\WORK\\A.FIL C:\\WORK\\RECV LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
      {"pkunzip -o -m-1 C:\\WORK\\A.FIL C:\\WORK\\RECV LETTER.TXT", UNIZIP_E_COMMAND, UNIZIP_E_COMMAND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pack(c.command), c.pack_result) << c.command;
    EXPECT_EQ(unpack(c.command), c.unpack_result) << c.command;
  }
}

TEST(UnizipModule, NullCommandLineIsRefused) {
  platform::HINSTANCE module = platform::LoadLibrary("UNIZIP.DLL");
  ASSERT_GE(module, 32u);
  for (int ordinal : {UNIZIP_ORDINAL_PACK, UNIZIP_ORDINAL_UNPACK}) {
    auto call = platform::proc_cast<UNIZIPPROC>(
        platform::GetProcAddress(module, reinterpret_cast<platform::LPCSTR>(static_cast<uintptr_t>(ordinal))));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call(0, nullptr), UNIZIP_E_COMMAND);
  }
  platform::FreeLibrary(module);
}

}  // namespace
