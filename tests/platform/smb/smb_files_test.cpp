// Files, names and directories of an SMB drive through the DOS file layer, and what its
// calls do when the server goes away and comes back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "smb_test_support.h"
#include "tests/platform/dos/child_process.h"

namespace {

using platform::dos_errno;

using SmbFiles = SmbDriveTest;

TEST_F(SmbFiles, StreamsReadWriteSeekAppendAndTruncate) {
  platform::DosFile* f = platform::_fsopen("F:\\Box.dat", "w+b", SH_DENYWR);
  ASSERT_NE(f, nullptr) << dos_errno();
  std::string big(200000, 'x');  // more than a buffer: written around it
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(platform::fwrite(big.data(), 1, big.size(), f), big.size());
  ASSERT_EQ(platform::fseek(f, 100, SEEK_SET), 0);
  char buf[5] = {};
  ASSERT_EQ(platform::fread(buf, 1, 4, f), 4u);
  EXPECT_EQ(std::string(buf), big.substr(100, 4));
  ASSERT_EQ(platform::fseek(f, -2, SEEK_END), 0);
  EXPECT_EQ(platform::ftell(f), 199998);
  ASSERT_EQ(platform::fputs("ZZ", f), 0);
  EXPECT_EQ(platform::fclose(f), 0);
  EXPECT_EQ(get("Box.dat"), big.substr(0, 199998) + "ZZ");

  // Appends land at the end even when another client wrote there since the open.
  platform::DosFile* a = platform::_fsopen("F:\\box.DAT", "ab", SH_DENYNONE);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(run_in_child([] {
              platform::DosFile* other = platform::_fsopen("F:\\BOX.DAT", "ab", SH_DENYNONE);
              return other && platform::fputs("12", other) == 0 && platform::fclose(other) == 0 ? 0 : 1;
            }),
            0);
  ASSERT_EQ(platform::fputs("34", a), 0);
  EXPECT_EQ(platform::fclose(a), 0);
  EXPECT_EQ(get("Box.dat").substr(199998), "ZZ1234");

  // Text mode: CR LF, and an appending text stream drops a trailing Ctrl-Z first.
  put("NOTE.TXT", "one\r\n\x1a");
  platform::DosFile* t = platform::fopen("F:\\note.txt", "at");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(platform::fputs("two\n", t), 0);
  EXPECT_EQ(platform::fclose(t), 0);
  EXPECT_EQ(get("NOTE.TXT"), "one\r\ntwo\r\n");

  // Handles: size, date, truncation by "wb", commit.
  int h = platform::sopen("F:\\NOTE.TXT", O_RDWR, SH_DENYRW);
  ASSERT_GE(h, 0);
  EXPECT_EQ(platform::filelength(h), 10);
  EXPECT_EQ(platform::lseek(h, 5, SEEK_SET), 5);
  EXPECT_EQ(platform::write(h, "TWO", 3), 3);
  EXPECT_EQ(platform::commit(h), 0);
  struct platform::ftime ft {};
  ft.ft_year = 2001 - 1980;
  ft.ft_month = 2;
  ft.ft_day = 3;
  ft.ft_hour = 4;
  EXPECT_EQ(platform::setftime(h, &ft), 0);
  struct platform::ftime back {};
  EXPECT_EQ(platform::getftime(h, &back), 0);
  EXPECT_EQ(back.ft_year, 21u);
  EXPECT_EQ(back.ft_day, 3u);
  EXPECT_EQ(platform::close(h), 0);
  EXPECT_EQ(get("NOTE.TXT"), "one\r\nTWO\r\n");
  platform::DosFile* w = platform::fopen("F:\\NOTE.TXT", "wb");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(platform::fclose(w), 0);
  EXPECT_EQ(get("NOTE.TXT"), "");
}

TEST_F(SmbFiles, NamesAreFoundWithoutRegardToCaseAndKeepTheirOwn) {
  // Cyrillic in code page 866 ("Отчёт" and "ОТЧЁТ"), a blank and a percent sign.
  const std::string report_866 = "\x8e\xe2\xe7\xf1\xe2.TXT";
  const std::string report_866_upper = "\x8e\x92\x97\xf0\x92.txt";
  std::filesystem::create_directories(share_dir_ + "/Mail Dir");
  put("Mail Dir/Отчёт.TXT", "report");
  put("Mail Dir/100% sure.txt", "sure");
  platform::DosFile* f = platform::fopen(("F:\\MAIL DIR\\" + report_866_upper).c_str(), "rb");
  ASSERT_NE(f, nullptr) << dos_errno();
  char buf[16] = {};
  EXPECT_EQ(platform::fread(buf, 1, sizeof buf, f), 6u);
  platform::fclose(f);
  EXPECT_EQ(platform::access("F:\\mail dir\\100% SURE.TXT", 0), 0);

  // A new file keeps the case it was given, in UTF-8 on the server.
  f = platform::fopen("F:\\mail dir\\New.Fil", "wb");
  ASSERT_NE(f, nullptr) << dos_errno();
  platform::fclose(f);
  EXPECT_TRUE(std::filesystem::exists(share_dir_ + "/Mail Dir/New.Fil"));

  // Directory search: wildcards, DOS names, sizes; directories only when asked for.
  std::filesystem::create_directories(share_dir_ + "/Mail Dir/SUB");
  std::vector<std::string> found;
  platform::ffblk b{};
  for (int r = platform::findfirst("F:\\MAIL DIR\\*.TXT", &b, 0); r == 0; r = platform::findnext(&b))
    found.push_back(std::string(b.ff_name) + ":" + std::to_string(b.ff_fsize));
  EXPECT_EQ(found, (std::vector<std::string>{"100% sure.txt:4", report_866 + ":6"}));
  found.clear();
  for (int r = platform::findfirst("F:\\MAIL DIR\\*.*", &b, FA_DIREC); r == 0; r = platform::findnext(&b))
    if (b.ff_attrib & FA_DIREC) found.push_back(b.ff_name);
  EXPECT_EQ(found, (std::vector<std::string>{".", "..", "SUB"}));
  EXPECT_EQ(platform::findfirst("F:\\MAIL DIR\\*.XYZ", &b, 0), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOFILE);
  EXPECT_EQ(platform::findfirst("F:\\NO DIR\\*.*", &b, 0), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOPATH);
  EXPECT_EQ(platform::findfirst("F:\\mail dir\\new.fil", &b, 0), 0);

  // Errors 2 and 3, directories made and removed, the drive's type and information.
  EXPECT_EQ(platform::fopen("F:\\MAIL DIR\\MISSING.TXT", "rb"), nullptr);
  EXPECT_EQ(dos_errno(), DOS_ENOFILE);
  EXPECT_EQ(platform::fopen("F:\\NO DIR\\X.TXT", "wb"), nullptr);
  EXPECT_EQ(dos_errno(), DOS_ENOPATH);
  EXPECT_EQ(platform::fopen("F:\\MAIL DIR\\SUB", "rb"), nullptr);
  EXPECT_EQ(dos_errno(), DOS_EACCES);
  EXPECT_EQ(platform::mkdir("F:\\MAIL DIR\\NEW"), 0);
  EXPECT_EQ(platform::mkdir("F:\\mail dir\\new"), -1);
  EXPECT_EQ(dos_errno(), DOS_EACCES);
  EXPECT_EQ(platform::rmdir("F:\\mail dir"), -1);  // not empty
  EXPECT_EQ(dos_errno(), DOS_EACCES);
  EXPECT_EQ(platform::rmdir("F:\\MAIL DIR\\NEW"), 0);
  EXPECT_EQ(platform::GetDriveType('F' - 'A'), static_cast<unsigned>(DRIVE_REMOTE));
  platform::DosFileInfo info{};
  EXPECT_EQ(platform::dos_file_info("F:\\MAIL DIR\\100% SURE.TXT", &info), 0);
  EXPECT_EQ(info.size, 4);
  EXPECT_TRUE(platform::same_file("F:\\MAIL DIR\\NEW.FIL", "F:\\mail dir\\new.fil"));
  EXPECT_FALSE(platform::same_file("F:\\MAIL DIR\\NEW.FIL", "F:\\mail dir\\100% sure.txt"));
  EXPECT_EQ(platform::commit_file("F:\\MAIL DIR\\NEW.FIL"), 0);
  EXPECT_EQ(platform::commit_directory("F:\\MAIL DIR"), 0);
  EXPECT_EQ(platform::chdir("F:\\MAIL DIR"), 0);
  EXPECT_EQ(platform::access("F:NEW.FIL", 0), 0);
}

TEST_F(SmbFiles, AServerThatGoesAwayFailsCallsAndTheNextCallAfterItsReturnReconnects) {
  put("BOX.DAT", "0123456789");
  platform::DosFile* held = platform::_fsopen("F:\\BOX.DAT", "r+b", SH_DENYWR);
  ASSERT_NE(held, nullptr);
  server_->stop(SIGKILL);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform::fopen("F:\\BOX.DAT", "rb"), nullptr);
  EXPECT_EQ(dos_errno(), DOS_ENODEV);
  EXPECT_EQ(platform::access("F:\\BOX.DAT", 0), -1);  // not "no such file": the retrying open stops either way
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot reach smb://"), std::string::npos) << said;
  ASSERT_TRUE(server_->start()) << server_->error();

  // The handle of the dropped connection is gone: writing through it fails, never a silent success.
  EXPECT_EQ(platform::fputs("XX", held), 0);  // buffered
  EXPECT_EQ(platform::fclose(held), EOF);
  EXPECT_EQ(get("BOX.DAT"), "0123456789");
  // A new open reconnects.
  platform::DosFile* again = platform::_fsopen("F:\\BOX.DAT", "r+b", SH_DENYWR);
  ASSERT_NE(again, nullptr) << dos_errno();
  EXPECT_EQ(platform::fputs("AB", again), 0);
  EXPECT_EQ(platform::fclose(again), 0);
  EXPECT_EQ(get("BOX.DAT"), "AB23456789");
}

TEST_F(SmbFiles, CredentialsComeFromAPrivateFileAndNeverShow) {
  const std::string creds = root_->dir() + "/smb-credentials";
  root_->write("smb-credentials", "username=guest\npassword=S3cret-pass\n");
  ::chmod(creds.c_str(), 0644);
  put("A.TXT", "a");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform::fopen("F:\\A.TXT", "rb"), nullptr);
  EXPECT_EQ(dos_errno(), DOS_EACCES);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("smb-credentials may be read by group or others"), std::string::npos) << said;
  EXPECT_EQ(said.find("S3cret"), std::string::npos);
  ::chmod(creds.c_str(), 0600);
  platform::DosFile* f = platform::fopen("F:\\A.TXT", "rb");
  EXPECT_NE(f, nullptr) << dos_errno();
  if (f) platform::fclose(f);

  // A drive whose URL carries a user and password is not mapped, and the secret is not shown.
  ::testing::internal::CaptureStderr();
  root_->write("drives.ini", "[Drives]\nG = smb://someone:Pa55word@127.0.0.1/po\n");
  platform::reset_drive_map();
  EXPECT_FALSE(platform::drive_root('G' - 'A').has_value());
  said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("carries credentials"), std::string::npos) << said;
  EXPECT_EQ(said.find("Pa55word"), std::string::npos) << said;
}

}  // namespace

namespace {

TEST_F(SmbFiles, AProgramStartedLaterDoesNotInheritTheConnection) {
  // Else it would keep this process's files open on the server after this process ended.
  put("A.TXT", "a");
  platform::DosFile* f = platform::fopen("F:\\A.TXT", "rb");
  ASSERT_NE(f, nullptr);
  int sockets = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    ++sockets;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "socket " << fd;
  }
  EXPECT_GT(sockets, 0);
  platform::fclose(f);
}

}  // namespace
