// Shell services headless: the open-file dialog answered by a handler or cancelled, the
// platform's buffer rules; sound and help recorded with what they stand for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "fixtures/machine_root.h"
#include "platform/codepage.h"
#include "platform/dos_paths.h"
#include "platform/shell.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Each test gets an empty directory and an empty record of shell calls.
struct ShellTest : ::testing::Test {
  MachineRoot root{kWholeHostAsZ};  // the test's files are named through Z:
  // One directory per test process: ctest runs the cases side by side.
  fs::path dir = fs::path(::testing::TempDir()) / ("shell_test_" + std::to_string(::getpid()));
  void SetUp() override {
    // Removing first clears files left by an earlier run with the same process ID.
    fs::remove_all(dir);
    fs::create_directories(dir);
    shell::clear_calls();
  }
  // Gives the path as the program would name it. An unmappable path becomes "".
  std::string dos(const fs::path& p) { return host_to_dos(p.string()).value_or(""); }
  void write(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }
};

// Description and pattern pairs, each ended by NUL. The literal's own terminator supplies the
// extra NUL that ends the list.
constexpr char kFilter[] = "Text (*.txt)\0*.txt\0Programs (*.exe;*.com)\0*.exe;*.com\0";

OPENFILENAME request(char* buffer, DWORD size) {
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilter;
  // nFilterIndex counts from 1. The handler sees 0-based index 1 for this value of 2.
  ofn.nFilterIndex = 2;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = size;
  ofn.lpstrTitle = "Pick";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  return ofn;
}

TEST_F(ShellTest, OpenFileAnsweredByHandlerFillsThePlatformFields) {
  write(dir / "MAIL.EXE", "x");
  const std::string chosen = dos(dir / "MAIL.EXE");
  shell::OpenFileRequest seen;
  auto reg = shell::on_open_file([&](const shell::OpenFileRequest& r) {
    seen = r;
    return std::optional<std::string>(chosen);
  });
  // A name already in the buffer reaches the handler as initial_file.
  char file[260] = "OLD.EXE";
  char title[16] = {};
  OPENFILENAME ofn = request(file, sizeof file);
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(file), chosen);
  // nFileOffset and nFileExtension index into the buffer: the name after the last separator, and
  // the extension after its dot.
  EXPECT_EQ(std::string(file + ofn.nFileOffset), "MAIL.EXE");
  EXPECT_EQ(std::string(file + ofn.nFileExtension), "EXE");
  EXPECT_EQ(std::string(title), "MAIL.EXE");
  ASSERT_EQ(seen.filters.size(), 2u);
  EXPECT_EQ(seen.filters[1].second, "*.exe;*.com");
  EXPECT_EQ(seen.filter_index, 1);
  EXPECT_EQ(seen.initial_file, "OLD.EXE");
  ASSERT_EQ(shell::calls().size(), 1u);
  EXPECT_EQ(shell::calls()[0].result, chosen);
}

TEST_F(ShellTest, OpenFileErrors) {
  write(dir / "LONGNAME.TXT", "x");
  const std::string existing = dos(dir / "LONGNAME.TXT");
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    DWORD buffer;
    DWORD error;
  } cases[] = {
      {"cancelled", std::nullopt, 260, 0},
      {"missing file", dos(dir / "NONE.TXT"), 260, FNERR_INVALIDFILENAME},
      {"buffer too small", existing, 8, FNERR_BUFFERTOOSMALL},
  };
  for (const Case& c : cases) {
    auto reg = shell::on_open_file([&](const shell::OpenFileRequest&) { return c.answer; });
    char file[260] = {};
    OPENFILENAME ofn = request(file, c.buffer);
    EXPECT_FALSE(GetOpenFileName(&ofn)) << c.name;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.name;
    if (c.error == FNERR_BUFFERTOOSMALL) {
      WORD need = 0;
      // The first WORD of the buffer holds the size needed, including the terminating NUL. memcpy
      // reads it without assuming alignment.
      std::memcpy(&need, file, sizeof need);
      EXPECT_EQ(need, existing.size() + 1);  // the platform tells the size it needs
    }
  }
  // An lStructSize of 0 is rejected with CDERR_STRUCTSIZE.
  OPENFILENAME bad{};
  EXPECT_FALSE(GetOpenFileName(&bad));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST_F(ShellTest, OpenFileWithoutHandlerIsCancelledAndRecorded) {
  char file[260] = {};
  OPENFILENAME ofn = request(file, sizeof file);
  EXPECT_FALSE(GetOpenFileName(&ofn));
  // Cancelling is not an error, so the extended error is 0.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  ASSERT_EQ(shell::calls().size(), 1u);
  EXPECT_EQ(shell::calls()[0].open_file.title, "Pick");
}

TEST_F(ShellTest, SoundPlaysOnlyWavFiles) {
  // The length of 16 is given explicitly because the header contains zero bytes that would
  // otherwise end the string.
  std::string wav("RIFF\x24\0\0\0WAVEfmt ", 16);
  write(dir / "NEW.WAV", wav);
  write(dir / "NOTE.TXT", "hello, not a sound");
  EXPECT_TRUE(sndPlaySound(dos(dir / "NEW.WAV").c_str(), SND_ASYNC));
  EXPECT_FALSE(sndPlaySound(dos(dir / "NOTE.TXT").c_str(), SND_ASYNC | SND_NODEFAULT));
  EXPECT_FALSE(sndPlaySound(dos(dir / "GONE.WAV").c_str(), SND_ASYNC | SND_NODEFAULT));
  // A null name succeeds and is still recorded, which makes four calls.
  EXPECT_TRUE(sndPlaySound(nullptr, 0));
  const auto calls = shell::calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_TRUE(calls[0].found);
  EXPECT_FALSE(calls[1].found);
  EXPECT_EQ(calls[0].flags, static_cast<UINT>(SND_ASYNC));
}

TEST_F(ShellTest, HelpFileMapsToHtmlDocuments) {
  // VANTREL.HLP maps to a lower-case vantrel.help directory: HELP_INDEX opens index.html, and
  // HELP_CONTEXT n opens topic-n.html.
  fs::create_directories(dir / "vantrel.help");
  write(dir / "vantrel.help" / "index.html", "<h1>Index</h1>");
  const std::string hlp = dos(dir / "VANTREL.HLP");
  EXPECT_TRUE(WinHelp(0, hlp.c_str(), HELP_INDEX, 0));
  EXPECT_TRUE(WinHelp(0, hlp.c_str(), HELP_CONTEXT, 2));
  // HELP_QUIT is recorded too, giving three calls.
  EXPECT_TRUE(WinHelp(0, hlp.c_str(), HELP_QUIT, 0));
  const auto calls = shell::calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(fs::path(calls[0].document), dir / "vantrel.help" / "index.html");
  EXPECT_TRUE(calls[0].found);
  EXPECT_EQ(fs::path(calls[1].document).filename(), "topic-2.html");
  EXPECT_FALSE(calls[1].found);  // reported by the help window, not an error of the call
  // A bare name is looked up beside the program.
  EXPECT_EQ(fs::path(shell::help_document("vantrel.hlp", HELP_INDEX, 0)).parent_path().parent_path(),
            fs::canonical("/proc/self/exe").parent_path());
}

}  // namespace
