// Symbolic links planted in a drive: none below the drive's directory is followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fixtures/machine_root.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "platform/profile.h"

namespace {

namespace fs = std::filesystem;
using platform::dos_errno;

class Links : public ::testing::Test {
 protected:
  Links() : root_("[Drives]\nF=post\n") {}
  void SetUp() override {
    root_.write("post/MAIL/REAL.BOX", "inside");
    root_.write("outside/secret.txt", "secret");
    root_.mkdir("outside/dir");
    link("outside/secret.txt", "post/LINK.BOX");
    link("outside/missing.txt", "post/DANGLING.BOX");
    link("outside/dir", "post/DIRLINK");
    link("post/MAIL/REAL.BOX", "post/MAIL/INSIDE.BOX");
    link("post/MAIL", "post/MAILLINK");
  }
  void link(const std::string& target, const std::string& at) {
    fs::create_symlink(fs::path(root_.dir()) / target, fs::path(root_.dir()) / at);
  }
  std::string outside(const std::string& rel) const { return root_.dir() + "/outside/" + rel; }
  MachineRoot root_;
};

// A link below a drive's directory is refused for reading, writing, creating, deleting and
// renaming, wherever it leads: out of the drive, nowhere, or to a file beside it.
TEST_F(Links, NoLinkBelowTheDriveIsFollowed) {
  const struct {
    const char* path;
    const char* mode;
  } refused[] = {
      {"F:\\LINK.BOX", "rb"},          {"F:\\LINK.BOX", "r+b"},           {"F:\\link.box", "wb"},
      {"F:\\DANGLING.BOX", "wb"},      {"F:\\DANGLING.BOX", "ab"},        {"F:\\DIRLINK\\NEW.TXT", "wb"},
      {"F:\\DIRLINK\\..\\LINK.BOX", "rb"}, {"F:\\MAIL\\INSIDE.BOX", "rb"},   {"F:\\MAIL\\INSIDE.BOX", "ab"},
      {"F:\\MAILLINK\\REAL.BOX", "rb"}, {"F:\\MAILLINK\\REAL.BOX", "r+b"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.path) + " " + c.mode);
    EXPECT_EQ(platform::_fsopen(c.path, c.mode, SH_DENYNONE), nullptr);
    EXPECT_EQ(dos_errno(), DOS_EACCES);
  }
  EXPECT_EQ(platform::sopen("F:\\DANGLING.BOX", O_CREAT | O_EXCL | O_WRONLY, SH_DENYRW), -1);
  EXPECT_EQ(platform::rename("F:\\MAIL\\REAL.BOX", "F:\\DIRLINK\\REAL.BOX"), -1);
  EXPECT_EQ(platform::rename("F:\\MAILLINK\\REAL.BOX", "F:\\MAIL\\MOVED.BOX"), -1);
  EXPECT_EQ(platform::unlink("F:\\MAILLINK\\REAL.BOX"), -1);
  EXPECT_FALSE(platform::WritePrivateProfileString("S", "K", "V", "F:\\LINK.BOX"));
  EXPECT_FALSE(platform::WritePrivateProfileString("S", "K", "V", "F:\\DANGLING.BOX"));
  EXPECT_FALSE(platform::WritePrivateProfileString("S", "K", "V", "F:\\MAIL\\INSIDE.BOX"));
  EXPECT_EQ(platform::mkdir("F:\\DIRLINK\\SUB"), -1);
  EXPECT_EQ(platform::mkdir("F:\\MAILLINK\\SUB"), -1);

  std::ifstream secret(outside("secret.txt"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), {}), "secret");
  EXPECT_FALSE(fs::exists(outside("missing.txt")));
  EXPECT_TRUE(fs::is_empty(outside("dir")));
  std::ifstream real(root_.dir() + "/post/MAIL/REAL.BOX");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(real), {}), "inside");
  EXPECT_FALSE(fs::exists(root_.dir() + "/post/MAIL/SUB"));
  for (const char* link : {"LINK.BOX", "DANGLING.BOX", "DIRLINK", "MAILLINK", "MAIL/INSIDE.BOX"})
    EXPECT_TRUE(fs::is_symlink(root_.dir() + "/post/" + link)) << link;

  // A directory search does not hand out links as files.
  platform::ffblk found;
  EXPECT_NE(platform::findfirst("F:\\MAIL\\INSIDE.BOX", &found, 0), 0);
  ASSERT_EQ(platform::findfirst("F:\\MAIL\\*.*", &found, 0), 0);
  EXPECT_STREQ(found.ff_name, "REAL.BOX");
  EXPECT_NE(platform::findnext(&found), 0);
}

// The refusal says which file it was and that it is a link.
TEST_F(Links, ARefusalNamesTheLink) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform::_fsopen("F:\\mail\\inside.box", "r+b", SH_DENYNONE), nullptr);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("F:\\MAIL\\INSIDE.BOX"), std::string::npos) << said;
  EXPECT_NE(said.find("/post/MAIL/INSIDE.BOX"), std::string::npos) << said;
  EXPECT_NE(said.find("symbolic link"), std::string::npos) << said;
}

// A link put in place of a file or of a directory on the way after the path was found before
// (the file opened, the directory known) is refused all the same, and a file of the same
// name made since in another letter case is found.
TEST_F(Links, LinksPutInPlaceLaterAreRefused) {
  const std::string mail = root_.dir() + "/post/MAIL";
  root_.write("post/MAIL/OTHER.BOX", "other");
  for (const char* path : {"F:\\MAIL\\REAL.BOX", "F:\\MAIL\\OTHER.BOX"}) {
    platform::DosFile* f = platform::_fsopen(path, "r+b", SH_DENYNONE);
    ASSERT_NE(f, nullptr) << path;
    platform::fclose(f);
  }
  fs::remove(mail + "/REAL.BOX");
  link("outside/secret.txt", "post/MAIL/REAL.BOX");
  EXPECT_EQ(platform::_fsopen("F:\\MAIL\\REAL.BOX", "r+b", SH_DENYNONE), nullptr);
  EXPECT_EQ(dos_errno(), DOS_EACCES);

  fs::rename(mail, root_.dir() + "/post/OLDMAIL");
  fs::create_directories(outside("mail"));
  root_.write("outside/mail/OTHER.BOX", "outside");
  link("outside/mail", "post/MAIL");
  EXPECT_EQ(platform::_fsopen("F:\\MAIL\\OTHER.BOX", "r+b", SH_DENYNONE), nullptr);
  // The path is found afresh: the link is seen, and nothing waits for the file to be free.
  EXPECT_EQ(platform::access("F:\\MAIL\\OTHER.BOX", 0), -1);
  EXPECT_EQ(platform::unlink("F:\\MAIL\\OTHER.BOX"), -1);
  EXPECT_EQ(platform::rename("F:\\MAIL\\OTHER.BOX", "F:\\GONE.BOX"), -1);
  EXPECT_TRUE(fs::exists(outside("mail/OTHER.BOX")));

  fs::remove(root_.dir() + "/post/MAIL");
  root_.write("post/mail/other.box", "again");
  platform::DosFile* f = platform::_fsopen("F:\\MAIL\\OTHER.BOX", "rb", SH_DENYNONE);
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(platform::fread(buf, 1, 5, f), 5u);
  EXPECT_STREQ(buf, "again");
  platform::fclose(f);
}

// A drive's directory may itself be a link an administrator made, also one below another link.
TEST_F(Links, TheDrivesDirectoryMayBeALink) {
  link("post", "postlink");
  link("postlink", "postlink2");
  for (const char* drive : {"postlink", "postlink2"}) {
    SCOPED_TRACE(drive);
    ASSERT_TRUE(platform::map_drive('G' - 'A', root_.dir() + "/" + drive));
    platform::DosFile* f = platform::_fsopen("G:\\MAIL\\REAL.BOX", "r+b", SH_DENYNONE);
    ASSERT_NE(f, nullptr);
    platform::fclose(f);
    EXPECT_EQ(platform::mkdir("G:\\MAIL\\SUB"), 0);
    EXPECT_EQ(platform::rmdir("G:\\MAIL\\SUB"), 0);
    EXPECT_EQ(platform::_fsopen("G:\\MAIL\\INSIDE.BOX", "rb", SH_DENYNONE), nullptr);
  }
}

// No drive reaches the host's root unless drives.ini maps one there.
TEST_F(Links, NoDriveMapsTheHostRootByDefault) {
  EXPECT_FALSE(platform::drive_root('Z' - 'A'));
  EXPECT_EQ(platform::_fsopen("Z:\\etc\\passwd", "rb", SH_DENYNONE), nullptr);
  EXPECT_EQ(dos_errno(), DOS_ENOPATH);
  EXPECT_EQ(platform::host_to_dos("/etc/passwd"), std::nullopt);
}

// A program maps a drive of its own for a host path it is given; drives.ini stays as it was.
TEST_F(Links, ProcessDrivesReachGivenHostPathsOnly) {
  auto dos = platform::reach_host_path(outside("secret.txt"));
  ASSERT_TRUE(dos);
  EXPECT_EQ(dos->substr(1), ":\\secret.txt");
  const int drive = (*dos)[0] - 'A';
  EXPECT_EQ(platform::drive_root(drive), fs::canonical(outside("")).string());
  std::ifstream ini(root_.dir() + "/drives.ini");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ini), {}), "[Drives]\nF=post\n");
  platform::unmap_process_drive(drive);
  EXPECT_FALSE(platform::drive_root(drive));
  EXPECT_TRUE(platform::map_drive('G' - 'A', outside("dir")));
  EXPECT_EQ(platform::drive_root('G' - 'A'), outside("dir"));
  EXPECT_EQ(platform::drive_root('F' - 'A'), root_.dir() + "/post");
}

}  // namespace
