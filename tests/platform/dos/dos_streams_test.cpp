#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "fixtures/bytes_read.h"
#include "fixtures/machine_root.h"
#include "platform/dos_files.h"

namespace {

using platform::DosFile;

class Streams : public ::testing::Test {
 protected:
  std::string host_bytes(const std::string& rel) const {
    std::ifstream in(root_.c() + "/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  MachineRoot root_;
};

TEST_F(Streams, TextModeTurnsLineEndsBothWaysAndStopsAtCtrlZ) {
  // Writing: LF becomes CR LF; without "b" or "t" the stream is text.
  for (const char* mode : {"wt", "w"}) {
    DosFile* f = platform::fopen("C:\\T.TXT", mode);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(platform::fputs("one\ntwo\n", f), 0);
    EXPECT_EQ(platform::fprintf(f, "%s=%d\n", "n", 42), 5);
    EXPECT_EQ(platform::ftell(f), 16);  // bytes of the file
    EXPECT_EQ(platform::fclose(f), 0);
    EXPECT_EQ(host_bytes("T.TXT"), "one\r\ntwo\r\nn=42\r\n") << mode;
  }
  // Reading: CR LF becomes LF, a lone CR stays, Ctrl-Z ends the data.
  root_.write("c/R.TXT", "a\r\nb\rc\r\n\r\nlast\r\n\x1A" "hidden\r\n");
  DosFile* f = platform::fopen("C:\\R.TXT", "rt");
  ASSERT_NE(f, nullptr);
  char line[64];
  std::vector<std::string> lines;
  while (platform::fgets(line, sizeof line, f)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a\n", "b\rc\n", "\n", "last\n"}));
  EXPECT_TRUE(platform::feof(f));
  EXPECT_EQ(platform::fgetc(f), EOF);
  platform::fclose(f);
  // The same file in binary mode reads every byte.
  f = platform::fopen("C:\\R.TXT", "rb");
  char all[64];
  EXPECT_EQ(platform::fread(all, 1, sizeof all, f), 25u);
  platform::fclose(f);
}

TEST_F(Streams, CrLfSplitAcrossTheBufferEdgeReadsAsOneLineEnd) {
  std::string text(platform::kDosFileBufferSize - 1, 'x');
  text += "\r\nend\r";  // CR LF across the edge; a lone CR at the very end
  root_.write("c/EDGE.TXT", text);
  DosFile* f = platform::fopen("C:\\EDGE.TXT", "r");
  std::string got(text.size(), '\0');
  size_t n = platform::fread(got.data(), 1, got.size(), f);
  got.resize(n);
  EXPECT_EQ(got, std::string(platform::kDosFileBufferSize - 1, 'x') + "\nend\r");
  platform::fclose(f);
}

TEST_F(Streams, AppendingToATextFileDropsItsTrailingCtrlZ) {
  root_.write("c/LOG.TXT", "old\r\n\x1A");
  DosFile* f = platform::fopen("C:\\LOG.TXT", "a");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(platform::ftell(f), 5);
  platform::fputs("new\n", f);
  platform::fclose(f);
  EXPECT_EQ(host_bytes("LOG.TXT"), "old\r\nnew\r\n");
}

TEST_F(Streams, OpenModes) {
  root_.write("c/M.DAT", "0123456789");
  struct Case {
    const char* mode;
    const char* write;
    const char* result;  // file afterwards
  } cases[] = {
      {"r+b", "ab", "ab23456789"}, {"wb", "ab", "ab"}, {"ab", "ab", "0123456789ab"},
      {"a+b", "ab", "0123456789ab"}, {"w+b", "ab", "ab"},
  };
  for (const Case& c : cases) {
    root_.write("c/M.DAT", "0123456789");
    DosFile* f = platform::fopen("C:\\m.dat", c.mode);
    ASSERT_NE(f, nullptr) << c.mode;
    EXPECT_EQ(platform::fwrite(c.write, 1, 2, f), 2u) << c.mode;
    platform::fclose(f);
    EXPECT_EQ(host_bytes("M.DAT"), c.result) << c.mode;
  }
  EXPECT_EQ(platform::fopen("C:\\MISSING.DAT", "rb"), nullptr);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOFILE);
  EXPECT_EQ(platform::fopen("C:\\NODIR\\X.DAT", "wb"), nullptr);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOPATH);
  EXPECT_EQ(platform::fopen("C:\\M.DAT", "rx"), nullptr);
  EXPECT_EQ(platform::dos_errno(), DOS_EINVAL);
  EXPECT_EQ(platform::fopen("C:\\", "rb"), nullptr);
  EXPECT_EQ(platform::dos_errno(), DOS_EACCES);
  // A write to a read-only stream is an error of the stream.
  DosFile* f = platform::fopen("C:\\M.DAT", "rb");
  EXPECT_EQ(platform::fputc('x', f), EOF);
  EXPECT_TRUE(platform::ferror(f));
  platform::clearerr(f);
  EXPECT_FALSE(platform::ferror(f));
  platform::fclose(f);
  // A new file keeps the case it was given.
  f = platform::fopen("C:\\NewName.Dat", "wb");
  platform::fclose(f);
  EXPECT_TRUE(std::filesystem::exists(root_.c() + "/NewName.Dat"));
}

TEST_F(Streams, SeekTellAndSwitchingBetweenReadingAndWriting) {
  DosFile* f = platform::fopen("C:\\S.DAT", "w+b");
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 300000; ++i) platform::fputc(i & 0xFF, f);
  EXPECT_EQ(platform::ftell(f), 300000);
  EXPECT_EQ(platform::fseek(f, 100000, SEEK_SET), 0);
  EXPECT_EQ(platform::fgetc(f), 100000 & 0xFF);
  EXPECT_EQ(platform::fputc('Z', f), 'Z');  // write right after a read, at the logical position
  EXPECT_EQ(platform::ftell(f), 100002);
  EXPECT_EQ(platform::fseek(f, -2, SEEK_CUR), 0);
  EXPECT_EQ(platform::fgetc(f), 100000 & 0xFF);
  EXPECT_EQ(platform::fgetc(f), 'Z');
  EXPECT_EQ(platform::fseek(f, -1, SEEK_END), 0);
  EXPECT_EQ(platform::fgetc(f), 299999 & 0xFF);
  EXPECT_EQ(platform::fgetc(f), EOF);
  EXPECT_TRUE(platform::feof(f));
  EXPECT_EQ(platform::fseek(f, -1, SEEK_SET), -1);
  EXPECT_EQ(platform::dos_errno(), DOS_EINVAL);
  platform::rewind(f);
  EXPECT_FALSE(platform::feof(f));
  std::vector<unsigned char> all(400000);
  EXPECT_EQ(platform::fread(all.data(), 1, all.size(), f), 300000u);  // large read bypasses the buffer
  EXPECT_EQ(all[100001], 'Z');
  EXPECT_EQ(all[299998], 299998 & 0xFF);
  EXPECT_EQ(platform::filelength(platform::fileno(f)), 300000);
  EXPECT_EQ(platform::fclose(f), 0);
}

TEST_F(Streams, AReaderThatSeeksFirstReadsWhatItTakesAndKeepsTheBufferOnNearSeeks) {
  std::string data(1 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  root_.write("c/BIG.DAT", data);
  DosFile* f = platform::_fsopen("C:\\BIG.DAT", "rb", SH_DENYNONE);
  ASSERT_NE(f, nullptr);
  const long long before = fixtures::BytesReadSoFar();
  ASSERT_EQ(platform::fseek(f, 700001, SEEK_SET), 0);
  char record[40];
  ASSERT_EQ(platform::fread(record, 1, sizeof record, f), sizeof record);
  EXPECT_EQ(std::string(record, sizeof record), data.substr(700001, sizeof record));
  EXPECT_LE(fixtures::BytesReadSoFar() - before, 256);  // not a whole buffer
  // Back into what was read: no new read.
  const long long after_record = fixtures::BytesReadSoFar();
  ASSERT_EQ(platform::fseek(f, 700010, SEEK_SET), 0);
  EXPECT_EQ(platform::fgetc(f), static_cast<unsigned char>(data[700010]));
  EXPECT_LE(fixtures::BytesReadSoFar() - after_record, 8);  // the count's own digits may grow
  // Reading on, the fills grow; the data stays right across them and to the end.
  std::string rest(data.size(), '\0');
  const size_t n = platform::fread(rest.data(), 1, 1000, f) + platform::fread(rest.data() + 1000, 1, rest.size(), f);
  EXPECT_EQ(rest.substr(0, n), data.substr(700011));
  EXPECT_TRUE(platform::feof(f));

  // fpeek shows bytes without taking them; fseek from the current position takes them.
  ASSERT_EQ(platform::fseek(f, 1000, SEEK_SET), 0);
  const char* at = nullptr;
  size_t shown = platform::fpeek(f, 10, &at);
  ASSERT_GE(shown, 10u);
  EXPECT_EQ(std::string(at, 10), data.substr(1000, 10));
  EXPECT_EQ(platform::ftell(f), 1000);
  ASSERT_EQ(platform::fseek(f, 4, SEEK_CUR), 0);
  EXPECT_EQ(platform::fgetc(f), static_cast<unsigned char>(data[1004]));
  ASSERT_EQ(platform::fseek(f, -3, SEEK_END), 0);
  EXPECT_EQ(platform::fpeek(f, 10, &at), 3u);  // the end of the file
  EXPECT_EQ(std::string(at, 3), data.substr(data.size() - 3));
  platform::fclose(f);

  // Text streams translate what they read: nothing to show as it lies in the file.
  DosFile* text = platform::fopen("C:\\BIG.DAT", "rt");
  EXPECT_EQ(platform::fpeek(text, 10, &at), 0u);
  platform::fclose(text);

  // A write after a seek, with no read in between, lands at the position sought.
  DosFile* update = platform::fopen("C:\\BIG.DAT", "r+b");
  ASSERT_EQ(platform::fseek(update, 5, SEEK_SET), 0);
  EXPECT_EQ(platform::fputc('Q', update), 'Q');
  EXPECT_EQ(platform::fclose(update), 0);
  EXPECT_EQ(host_bytes("BIG.DAT").substr(4, 3), data.substr(4, 1) + "Q" + data.substr(6, 1));
}

TEST_F(Streams, HandlesAndFileDates) {
  int h = platform::open("C:\\H.DAT", O_CREAT | O_RDWR | O_BINARY);
  ASSERT_GE(h, 0);
  EXPECT_EQ(platform::write(h, "abcd", 4), 4);
  EXPECT_EQ(platform::lseek(h, 1, SEEK_SET), 1);
  char buf[4] = {};
  EXPECT_EQ(platform::read(h, buf, 3), 3);
  EXPECT_STREQ(buf, "bcd");
  EXPECT_EQ(platform::filelength(h), 4);
  platform::ftime ft{};
  ft.ft_year = 2001 - 1980;
  ft.ft_month = 2;
  ft.ft_day = 28;
  ft.ft_hour = 23;
  ft.ft_min = 59;
  ft.ft_tsec = 29;
  ASSERT_EQ(platform::setftime(h, &ft), 0);
  platform::ftime back{};
  ASSERT_EQ(platform::getftime(h, &back), 0);
  EXPECT_EQ(back.ft_year, 21u);
  EXPECT_EQ(back.ft_month, 2u);
  EXPECT_EQ(back.ft_day, 28u);
  EXPECT_EQ(back.ft_hour, 23u);
  EXPECT_EQ(back.ft_min, 59u);
  EXPECT_EQ(back.ft_tsec, 29u);
  EXPECT_EQ(platform::close(h), 0);

  platform::DosFileInfo info{};
  ASSERT_EQ(platform::dos_file_info("C:\\h.dat", &info), 0);
  EXPECT_EQ(info.size, 4);
  platform::WORD date, time;
  platform::dos_pack_time(info.mtime, &date, &time);
  EXPECT_EQ(date, (21 << 9) | (2 << 5) | 28);
  EXPECT_EQ(time, (23 << 11) | (59 << 5) | 29);
  platform::dos_pack_time(0, &date, &time);  // before 1980
  EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1);
}

}  // namespace
