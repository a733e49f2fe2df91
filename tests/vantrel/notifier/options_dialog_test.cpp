// The options dialog through the automation hook: enabling rules, the interval check, the
// pickers, what OK stores, and the hidden screen effect.
#include "tests/vantrel/notifier_fixture.h"
#include "vantrel/options_dialog.h"
#include "vantrel/screen_effect.h"

namespace vantrel_test {
namespace {

using namespace platform;
using automation::Dialog;

// Each test starts the notifier first, so the panel and its settings button exist before Open
// sends the command that shows the dialog.
class OptionsDialog : public NotifierTest {
 protected:
  void SetUp() override {
    NotifierTest::SetUp();
    Start();
  }
  // Opens the dialog with the panel's "Настройки" button; `act` plays the user.
  void Open(std::function<void(Dialog&)> act) {
    // The registration answers one appearance of the options dialog; the SendMessage below runs
    // the dialog modally, so `act` plays the user before it returns, and the ASSERT fails the test
    // if the dialog never came up.
    auto handler = automation::on(automation::dialog(vantrel::kOptionsDialog), std::move(act), 1);
    SendMessage(vantrel::Notifier().panel, WM_COMMAND, vantrel::kSettingsButton, 0);
    ASSERT_EQ(handler.uses(), 1);
  }
  // IsWindowEnabled gives a BOOL, so comparing with FALSE turns any nonzero value into true.
  static bool Enabled(Dialog& d, int id) { return IsWindowEnabled(d.item(id)) != FALSE; }
};

TEST_F(OptionsDialog, ShowsTheSettingsWithTheirEnablingRules) {
  // With a DOS program path already stored, checking 110 below takes that path at once instead of
  // opening a file picker.
  vantrel::TheSettings().dos_mail_path = "C:\\QZ\\QZMAIL.EXE";
  Open([](Dialog& d) {
    EXPECT_EQ(d.text(102), "5");
    EXPECT_EQ(d.text(128), cp1251("Имя пользователя:  IVANOV.AAA"));
    EXPECT_TRUE(d.checked(106));
    EXPECT_TRUE(d.checked(112));  // the desktop's notification
    EXPECT_FALSE(Enabled(d, 103));
    EXPECT_FALSE(Enabled(d, 107));
    EXPECT_TRUE(Enabled(d, 110));

    // Checking 105 both unchecks and disables 110 and 111, and unchecking 105 enables them again,
    // so the two alerts cannot be on together.
    d.check(105);  // the program alert excludes the DOS mail program
    EXPECT_FALSE(d.checked(110));
    EXPECT_FALSE(Enabled(d, 110));
    EXPECT_FALSE(Enabled(d, 111));
    d.check(105, false);
    EXPECT_TRUE(Enabled(d, 110));
    EXPECT_TRUE(Enabled(d, 111));

    d.check(110);  // a DOS program path exists: no picker, 105 goes
    EXPECT_TRUE(d.checked(110));
    EXPECT_FALSE(d.checked(105));
    EXPECT_FALSE(Enabled(d, 105));

    // Checking 109 enables 103 and 107, the sound path field and the button that picks it (used in
    // the sound test).
    d.check(109);
    EXPECT_TRUE(Enabled(d, 103));
    EXPECT_TRUE(Enabled(d, 107));

    // 998 asks for help, recorded below as a HELP_CONTEXT call with data 2; then 2 cancels the
    // dialog.
    d.click(998);
    d.click(2);
  });
  const auto calls = shell::calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().kind, shell::Call::Kind::Help);
  EXPECT_EQ(calls.back().flags, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(calls.back().data, 2u);
  // Even though 110 ended checked, cancelling leaves dos_mail_start at 0.
  EXPECT_EQ(vantrel::TheSettings().dos_mail_start, 0);  // cancelled: nothing stored
}

TEST_F(OptionsDialog, IntervalMustLieFromOneTo999) {
  const struct {
    const char* text;
    bool accepted;
    int stored;
  } cases[] = {{"0", false, 5}, {"1000", false, 5}, {"abc", false, 5}, {"", false, 5},
               {" 7", false, 5}, {"999", true, 999}, {"1", true, 1}, {"12мин", true, 12}};
  for (const auto& c : cases) {
    // Reset on each round, so a refused case must leave exactly 5 behind.
    vantrel::TheSettings().timer_tick = 5;
    auto refusals = automation::on(automation::message_box(cp1251("Интервал опроса должен лежать в диапазоне 1...999"),
                                                           cp1251("Неверное значение интервала опроса!")),
                                   automation::press_enter());
    auto user = automation::on(automation::dialog(vantrel::kOptionsDialog), [&](Dialog& d) {
      d.set_text(102, cp1251(c.text));
      d.click(1);
      // After a refusal the message box was answered and the dialog is still open; Cancel then
      // closes it, so RunOptionsDialog returns 0.
      if (refusals.uses() > 0) d.click(2);  // refused: the dialog stayed open
    });
    EXPECT_EQ(vantrel::RunOptionsDialog(vantrel::Notifier().panel), c.accepted ? 1 : 0) << c.text;
    EXPECT_EQ(refusals.uses(), c.accepted ? 0 : 1) << c.text;
    EXPECT_EQ(vantrel::TheSettings().timer_tick, c.stored) << c.text;
  }
  // The last case, "12мин", was accepted with OK, so the saved file carries its 12.
  EXPECT_NE(ReadSettingsFile().find("timerTick=12"), std::string::npos);
}

TEST_F(OptionsDialog, ZeroIntervalFromTheFileIsShownAndRefused) {
  vantrel::TheSettings().timer_tick = 0;
  // Matches the message box by its opening words, so the refusal is counted whatever the rest of
  // its text says.
  auto refusals = automation::on(automation::message_box(cp1251("Интервал опроса")), automation::press_enter());
  Open([&](Dialog& d) {
    // A zero read from the file is shown unchanged; OK refuses it once, and the second OK with "3"
    // closes the dialog without another refusal.
    EXPECT_EQ(d.text(102), "0");
    d.click(1);
    EXPECT_EQ(refusals.uses(), 1);
    d.set_text(102, "3");
    d.click(1);
  });
  EXPECT_EQ(refusals.uses(), 1);
  EXPECT_EQ(vantrel::TheSettings().timer_tick, 3);
}

TEST_F(OptionsDialog, ProgramPickerCancelledUnchecksTheDosProgram) {
  std::vector<shell::OpenFileRequest> asked;
  // Returning nullopt plays a user cancelling the picker, which unchecks 110 again and enables
  // 105.
  auto cancel = shell::on_open_file([&](const shell::OpenFileRequest& r) -> std::optional<std::string> {
    asked.push_back(r);
    return std::nullopt;
  });
  Open([](Dialog& d) {
    d.click(110);
    EXPECT_FALSE(d.checked(110));
    EXPECT_TRUE(IsWindowEnabled(d.item(105)));
    d.click(2);
  });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, cp1251("Выберите исполняемый файл"));
  ASSERT_EQ(asked[0].filters.size(), 1u);
  EXPECT_EQ(asked[0].filters[0].second, "*.exe;*.com;*.pif;*.bat");
  EXPECT_EQ(asked[0].initial_directory, "C:\\WINDOWS\\SYSTEM");

  // Creates the file the picker hands back, so the chosen path names a real file on the emulated
  // C: drive.
  std::filesystem::create_directories(workstation_->c_path("DOS"));
  std::ofstream(workstation_->c_path("DOS\\MAIL.BAT")) << "rem\n";
  auto choose = shell::on_open_file([](const shell::OpenFileRequest&) { return std::optional<std::string>("C:\\DOS\\MAIL.BAT"); });
  Open([](Dialog& d) {
    d.click(110);
    EXPECT_TRUE(d.checked(110));
    EXPECT_FALSE(d.checked(105));
    d.click(1);
  });
  // OK stores the picked path and turns dos_mail_start on.
  EXPECT_EQ(vantrel::TheSettings().dos_mail_path, "C:\\DOS\\MAIL.BAT");
  EXPECT_EQ(vantrel::TheSettings().dos_mail_start, 1);
}

TEST_F(OptionsDialog, ChosenSoundStaysWhenCancelledAndIsPlayedOnce) {
  vantrel::TheSettings().wav_path = "C:\\SOUNDS\\OLD.WAV";
  std::filesystem::create_directories(workstation_->c_path(cp1251("ЗВУКИ")));
  std::ofstream(workstation_->c_path(cp1251("ЗВУКИ\\почта пришла.wav"))) << "RIFF";
  std::vector<shell::OpenFileRequest> asked;
  auto choose = shell::on_open_file([&](const shell::OpenFileRequest& r) {
    asked.push_back(r);
    return std::optional<std::string>(cp1251("C:\\ЗВУКИ\\почта пришла.wav"));
  });
  Open([](Dialog& d) {
    d.check(109);
    d.click(107);
    EXPECT_EQ(d.text(103), cp1251("C:\\ЗВУКИ\\почта пришла.wav"));
    d.click(2);
  });
  ASSERT_EQ(asked.size(), 1u);
  // The old wav_path is split for the picker: "C:\SOUNDS\OLD.WAV" gives the directory "C:\SOUNDS\"
  // and the file "OLD.WAV".
  EXPECT_EQ(asked[0].initial_directory, "C:\\SOUNDS\\");
  EXPECT_EQ(asked[0].initial_file, "OLD.WAV");
  // The new sound path stays after Cancel while play_wav stays 0, and the choice is played exactly
  // once.
  EXPECT_EQ(vantrel::TheSettings().wav_path, cp1251("C:\\ЗВУКИ\\почта пришла.wav"));
  EXPECT_EQ(vantrel::TheSettings().play_wav, 0);
  int sounds = 0;
  for (const auto& call : shell::calls())
    if (call.kind == shell::Call::Kind::Sound) ++sounds;
  EXPECT_EQ(sounds, 1);
}

TEST_F(OptionsDialog, OkStoresTheChecksAndAnotherChannelForgetsTheMailBox) {
  // A size no real MAIL.BOX has, so a poll that records the actual size shows up as a change.
  vantrel::ThePoll().mailbox_size = 1234;
  Open([](Dialog& d) {
    d.check(104);
    d.check(106, false);
    d.check(112, false);
    d.click(1);
  });
  const vantrel::Settings& s = vantrel::TheSettings();
  // 104 sets message_alert, 106 sets check_qzwmail (whose loss switches the session user type to
  // 2), and 112 sets desktop_notify.
  EXPECT_EQ(s.message_alert, 1);
  EXPECT_EQ(s.desktop_notify, 0);
  EXPECT_NE(ReadSettingsFile().find("desktop_notify=0"), std::string::npos);
  EXPECT_EQ(s.check_qzwmail, 0);
  EXPECT_EQ(vantrel::SessionUserType(), 2);
  // The forced poll after the dialog found the file "changed" and recorded it anew.
  EXPECT_NE(vantrel::ThePoll().mailbox_size, 1234);
  EXPECT_NE(ReadSettingsFile().find("check_qzwmail=0"), std::string::npos);
}

TEST_F(OptionsDialog, HiddenGestureSprinklesPixelsInAWindowOfItsOwn) {
  HWND effect = 0;
  Open([&](Dialog& d) {
    const HWND dialog = d.hwnd();
    // A plain click in the corner, or the second step alone, does nothing.
    SendMessage(dialog, WM_LBUTTONUP, MK_CONTROL | MK_SHIFT, MAKELPARAM(5, 5));
    EXPECT_FALSE(vantrel::OptionsScreenEffect().running());
    SendMessage(dialog, WM_RBUTTONUP, MK_CONTROL, MAKELPARAM(5, 5));
    SendMessage(dialog, WM_LBUTTONUP, MK_CONTROL | MK_SHIFT, MAKELPARAM(40, 5));
    EXPECT_FALSE(vantrel::OptionsScreenEffect().running());
    SendMessage(dialog, WM_RBUTTONUP, MK_CONTROL, MAKELPARAM(5, 5));
    SendMessage(dialog, WM_LBUTTONUP, MK_CONTROL | MK_SHIFT, MAKELPARAM(34, 34));
    ASSERT_TRUE(vantrel::OptionsScreenEffect().running());
    effect = vantrel::OptionsScreenEffect().window();
    RECT r;
    GetWindowRect(effect, &r);
    EXPECT_EQ(r.right - r.left, vantrel::kEffectWidth);
    EXPECT_EQ(r.bottom - r.top, vantrel::kEffectHeight);
    EXPECT_EQ(GetWindowLong(effect, GWL_STYLE) & WS_CAPTION, 0);
    // One timer tick sent to the dialog draws exactly kEffectPixelsPerTick pixels into the effect
    // window, all within 800 by 600.
    SendMessage(dialog, WM_TIMER, vantrel::ScreenEffect::kTimerId, 0);
    int pixels = 0;
    for (const auto& call : drawing_record(effect)) {
      if (call.op != DrawCall::Op::Pixel) continue;
      ++pixels;
      EXPECT_LT(call.rect.left, 800);
      EXPECT_LT(call.rect.top, 600);
    }
    EXPECT_EQ(pixels, vantrel::kEffectPixelsPerTick);
    d.click(2);
  });
  // Closing the dialog stops the effect and destroys its window.
  EXPECT_FALSE(vantrel::OptionsScreenEffect().running());
  EXPECT_FALSE(IsWindow(effect));
}

TEST(ScreenEffectColours, FollowTheThreePatterns) {
  // Pattern 0 gives RGB(x*x, x*y, y*y), each taken mod 256: for (3,4) that is 9, 12, 16.
  EXPECT_EQ(vantrel::EffectColour(0, 3, 4), RGB(9, 12, 16));
  EXPECT_EQ(vantrel::EffectColour(0, 799, 599), RGB((799 * 799) & 255, (799 * 599) & 255, (599 * 599) & 255));
  EXPECT_EQ(vantrel::EffectColour(1, 10, 2), RGB(33, 35, 0));
  EXPECT_EQ(vantrel::EffectColour(2, 300, 400), RGB(44, 188, 144));
}

}  // namespace
}  // namespace vantrel_test
