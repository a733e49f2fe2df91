// Symbolic links planted in a drive: a path never leads out of its drive's directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "machine_root.h"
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

// Links out of the drive and dangling links are refused for reading, writing and creating;
// links that stay inside the drive work as the files they lead to.
TEST_F(Links, PathsNeverLeaveTheDrive) {
  const struct {
    const char* path;
    const char* mode;
  } refused[] = {
      {"F:\\LINK.BOX", "rb"},          {"F:\\LINK.BOX", "r+b"},     {"F:\\link.box", "wb"},
      {"F:\\DANGLING.BOX", "wb"},      {"F:\\DANGLING.BOX", "ab"},  {"F:\\DIRLINK\\NEW.TXT", "wb"},
      {"F:\\DIRLINK\\..\\LINK.BOX", "rb"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.path) + " " + c.mode);
    EXPECT_EQ(platform::_fsopen(c.path, c.mode, SH_DENYNONE), nullptr);
    EXPECT_NE(dos_errno(), 0);
  }
  EXPECT_EQ(platform::sopen("F:\\DANGLING.BOX", O_CREAT | O_EXCL | O_WRONLY, SH_DENYRW), -1);
  EXPECT_EQ(platform::rename("F:\\MAIL\\REAL.BOX", "F:\\DIRLINK\\REAL.BOX"), -1);
  EXPECT_FALSE(platform::WritePrivateProfileString("S", "K", "V", "F:\\LINK.BOX"));
  EXPECT_FALSE(platform::WritePrivateProfileString("S", "K", "V", "F:\\DANGLING.BOX"));
  EXPECT_EQ(platform::mkdir("F:\\DIRLINK\\SUB"), -1);

  std::ifstream secret(outside("secret.txt"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), {}), "secret");
  EXPECT_FALSE(fs::exists(outside("missing.txt")));
  EXPECT_TRUE(fs::is_empty(outside("dir")));

  for (const char* inside : {"F:\\MAIL\\INSIDE.BOX", "F:\\MAILLINK\\REAL.BOX"}) {
    SCOPED_TRACE(inside);
    platform::DosFile* f = platform::_fsopen(inside, "rb", SH_DENYNONE);
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    EXPECT_EQ(platform::fread(buf, 1, 6, f), 6u);
    EXPECT_STREQ(buf, "inside");
    platform::fclose(f);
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
