// The settings file: defaults, ranges, what is written, and the program directory.
#include "tests/vantrel/notifier_fixture.h"

namespace vantrel_test {
namespace {

using namespace platform;

// Each case gives a command line and the directory expected from it. A file at the root keeps its
// backslash ("C:\\"). The quotes around a path with spaces are dropped. A bare file name gives "",
// and "D:vantrel.exe" gives only "D:".
TEST(ProgramDirectory, IsDriveAndDirectoryOfTheCommandLine) {
  const struct {
    const char* command_line;
    const char* directory;
  } cases[] = {
      {"C:\\MAIL\\X.EXE", "C:\\MAIL"},
      {"C:\\X.EXE", "C:\\"},
      {"", ""},
      {"\"C:\\Program Files\\Почта\\vantrel.exe\"", "C:\\Program Files\\Почта"},
      {"vantrel.exe", ""},
      {"D:vantrel.exe", "D:"},
  };
  for (const auto& c : cases) EXPECT_EQ(vantrel::ProgramDirectoryOf(c.command_line), c.directory) << c.command_line;
}

class SettingsFile : public NotifierTest {};

TEST_F(SettingsFile, MissingFileGivesTheDefaults) {
  // timer_tick is set to 77 before loading, so the 5 checked below shows that LoadSettings put the
  // default back and did not leave the old value.
  EXPECT_EQ(vantrel::SettingsFilePath(), "C:\\WINDOWS\\vantrel.ini");
  vantrel::TheSettings().timer_tick = 77;
  vantrel::LoadSettings();
  const vantrel::Settings& s = vantrel::TheSettings();
  EXPECT_EQ(s.timer_tick, 5);
  EXPECT_EQ(s.check_qzwmail, 1);
  // The sum is 0 when all four flags are off, provided none of them is negative.
  EXPECT_EQ(s.message_alert + s.program_alert + s.play_wav + s.dos_mail_start, 0);
  EXPECT_EQ(s.wav_path, "");
  EXPECT_EQ(s.xwin, 10);
  EXPECT_EQ(s.ywin, 10);
  EXPECT_EQ(s.wwin, 620);
  EXPECT_EQ(s.hwin, 200);
  // Compare IntervalIsNotCheckedWhenLoaded, where check_qzwmail=0 in the file comes with user type
  // 2.
  EXPECT_EQ(vantrel::SessionUserType(), 1);
  // The desktop's notification is on for a new user; the alerts above stay off.
  EXPECT_EQ(s.desktop_notify, 1);
}

// A value outside its range gives the field's default and is not clamped. For example, xwin=1000
// is kept but xwin=1001 gives 10, and hwin=199 gives 200.
TEST_F(SettingsFile, WindowRectangleOutsideItsRangeFallsBack) {
  const struct {
    const char* line;
    // The pointer to member lets one loop check any of the four fields.
    int vantrel::Settings::*field;
    int expected;
  } cases[] = {
      {"xwin=1001", &vantrel::Settings::xwin, 10}, {"xwin=40000", &vantrel::Settings::xwin, 10},
      // The profile functions read no sign: "-1" is 0, which the range keeps.
      {"xwin=-1", &vantrel::Settings::xwin, 0},
      {"xwin=1000", &vantrel::Settings::xwin, 1000}, {"ywin=0", &vantrel::Settings::ywin, 0},
      {"ywin=2000", &vantrel::Settings::ywin, 10}, {"wwin=500", &vantrel::Settings::wwin, 620},
      {"wwin=1501", &vantrel::Settings::wwin, 620}, {"hwin=1500", &vantrel::Settings::hwin, 1500},
      {"hwin=199", &vantrel::Settings::hwin, 200},
  };
  for (const auto& c : cases) {
    // WriteSettings rewrites the whole file under [Vantrel] each time, so no earlier case's line
    // is still in it.
    WriteSettings(std::string(c.line) + "\r\n");
    vantrel::LoadSettings();
    EXPECT_EQ(vantrel::TheSettings().*c.field, c.expected) << c.line;
  }
}

TEST_F(SettingsFile, IntervalIsNotCheckedWhenLoaded) {
  WriteSettings("timerTick=0\r\ncheck_qzwmail=0\r\n");
  vantrel::LoadSettings();
  EXPECT_EQ(vantrel::TheSettings().timer_tick, 0);
  EXPECT_EQ(vantrel::SessionUserType(), 2);
}

TEST_F(SettingsFile, SavedKeysReadBackAndOtherLinesStay) {
  WriteSettings("timerTick=3\r\n[Address list]\r\naddr0=PETROV.AAA\r\n");
  vantrel::LoadSettings();
  vantrel::Settings& s = vantrel::TheSettings();
  // The path holds non-ASCII letters in code page 1251, so the comparison after reloading checks
  // that its bytes come back unchanged.
  s.wav_path = cp1251("C:\\ЗВУКИ\\новая почта.wav");
  s.dos_mail_path = "C:\\QZ\\QZMAIL.EXE /n";
  s.message_alert = 1;
  s.xwin = 300;
  vantrel::SaveSettings();
  const vantrel::Settings saved = s;
  // Resetting to defaults means the values checked below can only have come from the file.
  s = vantrel::Settings{};
  vantrel::LoadSettings();
  EXPECT_EQ(s.wav_path, saved.wav_path);
  EXPECT_EQ(s.dos_mail_path, saved.dos_mail_path);
  EXPECT_EQ(s.timer_tick, 3);
  EXPECT_EQ(s.message_alert, 1);
  EXPECT_EQ(s.xwin, 300);
  const std::string text = ReadSettingsFile();
  // The [Address list] section written before the save is still there.
  EXPECT_NE(text.find("addr0=PETROV.AAA"), std::string::npos);
  // hwin was never set, yet its default is written.
  EXPECT_NE(text.find("hwin=200"), std::string::npos);
}

}  // namespace
}  // namespace vantrel_test
