// The options dialog (101): the settings with their enabling rules, the interval check, the
// two file pickers, and the hidden screen effect.
#include "vantrel/options_dialog.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vantrel/mail_polling.h"
#include "vantrel/notifier_state.h"
#include "vantrel/resources/vantrel_resources.h"
#include "vantrel/screen_effect.h"
#include "vantrel/settings.h"
#include "vantrel/window_font.h"

using namespace platform;

namespace vantrel {
namespace {

// Control ids of dialog 101. They must match OptionsDialogTemplates, where 128 is the static line
// that shows the user name.
enum : int {
  kInterval = 102,
  kSoundPath = 103,
  kMessageAlert = 104,
  kProgramAlert = 105,
  kCheckMail = 106,
  kSoundPick = 107,
  kPlaySound = 109,
  kDosMail = 110,
  kDosMailPick = 111,
  kDesktopNotify = 112,
  kUserName = 128,
};
// Capacity of ItemText's buffer. GetDlgItemText copies at most 127 characters plus the terminator,
// so longer field text is cut. Its equality with kUserName plays no part.
constexpr int kFieldText = 128;

// One effect is shared by every opening of the dialog, so its pattern carries over between
// openings; OptionsScreenEffect hands it out.
ScreenEffect effect;

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

std::string ItemText(HWND dialog, int id) {
  char text[kFieldText + 1] = {};
  GetDlgItemText(dialog, id, text, kFieldText);
  return text;
}

// The platform's open-file dialog with a filter written as "description|pattern|" and the
// current value as the starting point; the chosen full path, or empty.
std::string PickFile(HWND owner, const std::string& filter_text, const std::string& title, const std::string& current) {
  // The separator is the filter's last character, so the text must end with it.
  // "Sounds(*.WAV)|*.wav|" becomes "Sounds(*.WAV)\0*.wav\0", and the NUL pushed below ends the
  // list with the double NUL the open-file dialog expects.
  std::string filter = filter_text;
  const char separator = filter.empty() ? '|' : filter.back();
  for (char& c : filter) {
    if (c == separator) c = '\0';
  }
  filter.push_back('\0');
  // The chosen path comes back in this zeroed buffer, and nMaxFile gives the dialog the same
  // limit. An empty first character means no initial file name.
  std::vector<char> file(261, '\0');
  std::string initial_directory;
  // A value of one character or less counts as none. "C:\snd\ding.wav" splits at the last
  // backslash into "C:\snd\" and "ding.wav"; "D:x.wav" splits at the colon.
  if (current.size() > 1) {
    // Drive and directory are the initial directory, name and extension the initial name.
    const size_t slash = current.find_last_of("\\/:");
    initial_directory = slash == std::string::npos ? "" : current.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? current : current.substr(slash + 1);
    std::snprintf(file.data(), file.size(), "%s", name.c_str());
  } else {
    // With no current value, the dialog opens in the system directory with an empty name.
    char system_directory[261] = {};
    GetSystemDirectory(system_directory, sizeof system_directory);
    initial_directory = system_directory;
  }
  OPENFILENAME ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = initial_directory.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_SHOWHELP;
  // Cancel and failure both give an empty string, which callers take as no choice.
  if (!GetOpenFileName(&ofn)) return {};
  return file.data();
}

void PickSoundFile(HWND dialog) {
  Settings& s = TheSettings();
  const std::string chosen = PickFile(dialog, LoadText(kStrSoundFilter), LoadText(kStrSoundTitle), s.wav_path);
  if (chosen.empty()) return;
  // Stored at once: the choice stays in effect even when the dialog is then cancelled.
  s.wav_path = chosen;
  SetDlgItemText(dialog, kSoundPath, chosen.c_str());
  sndPlaySound(chosen.c_str(), SND_ASYNC);
}

// Copies the settings into the controls and applies the enabling rules that OnCommand keeps. The
// sound path and its picker follow the play-sound box. DOS mail and its picker are off while the
// program alert is on, and the program alert is off while DOS mail start is on.
void OnInit(HWND dialog) {
  const Settings& s = TheSettings();
  char interval[24];
  std::snprintf(interval, sizeof interval, "%ld", static_cast<long>(s.timer_tick));
  SetDlgItemText(dialog, kInterval, interval);
  SetDlgItemText(dialog, kUserName, (LoadText(kStrUserNamePrefix) + ThePoll().user_name).c_str());
  CheckDlgButton(dialog, kCheckMail, s.check_qzwmail ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kMessageAlert, s.message_alert ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kProgramAlert, s.program_alert ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kDosMail, s.dos_mail_start ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kPlaySound, s.play_wav ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kDesktopNotify, s.desktop_notify ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(dialog, kSoundPath, s.wav_path.c_str());
  Enable(dialog, kSoundPath, s.play_wav);
  Enable(dialog, kSoundPick, s.play_wav);
  Enable(dialog, kDosMail, !s.program_alert);
  Enable(dialog, kDosMailPick, !s.program_alert);
  Enable(dialog, kProgramAlert, !s.dos_mail_start);
  UseNotifierFont(dialog);
  // Chooses one of EffectColour's three patterns, 0..2, for this opening.
  effect.set_pattern(static_cast<int>(GetTickCount() % 3));
}

// An interval from 1 to 999, or -1 for text that does not start with digits or lies outside.
long ParseInterval(const std::string& text) {
  // Only leading digits are read: "15 min" gives 15 and "007" gives 7, while " 5" and "0" give -1.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return -1;
  long value = 0;
  for (size_t i = 0; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Returning as soon as the value passes 999 keeps long digit runs from overflowing; "1000"
    // fails at its fourth digit.
    if (value > 999) return -1;
  }
  return value >= 1 ? value : -1;
}

void OnOk(HWND dialog) {
  const long interval = ParseInterval(ItemText(dialog, kInterval));
  // A bad interval stores nothing and leaves the dialog open.
  if (interval < 0) {
    MessageBox(dialog, LoadText(kStrBadInterval).c_str(), LoadText(kStrBadIntervalCaption).c_str(),
               MB_OK | MB_ICONSTOP);
    return;
  }
  Settings& s = TheSettings();
  s.timer_tick = static_cast<int32_t>(interval);
  // Read back from the edit field, so a typed path overrides the one PickSoundFile stored. The DOS
  // mail program path is set only by PickProgramFile.
  s.wav_path = ItemText(dialog, kSoundPath);
  s.message_alert = Checked(dialog, kMessageAlert);
  s.program_alert = Checked(dialog, kProgramAlert);
  s.play_wav = Checked(dialog, kPlaySound);
  s.dos_mail_start = Checked(dialog, kDosMail);
  s.desktop_notify = Checked(dialog, kDesktopNotify);
  const int check_mail = Checked(dialog, kCheckMail);
  if (check_mail != s.check_qzwmail) ForgetMailBox();  // the other channel lists other envelopes
  s.check_qzwmail = check_mail;
  // Saved before EndDialog, so a result of 1 means the settings are already written.
  SaveSettings();
  EndDialog(dialog, 1);
}

// Keeps the program alert and DOS mail boxes from both being checked. Commands 1 and 2 are the
// template's OK and cancel buttons.
void OnCommand(HWND dialog, int id) {
  switch (id) {
    case kProgramAlert: {
      const bool on = Checked(dialog, kProgramAlert);
      if (on) CheckDlgButton(dialog, kDosMail, BST_UNCHECKED);
      Enable(dialog, kDosMail, !on);
      Enable(dialog, kDosMailPick, !on);
      break;
    }
    case kDosMail: {
      const bool on = Checked(dialog, kDosMail);
      Enable(dialog, kProgramAlert, !on);
      if (!on) break;
      // Turning DOS mail on with no program path asks for one at once. Cancelling that picker
      // unchecks the box and frees the program alert again.
      if (TheSettings().dos_mail_path.empty() && !PickProgramFile(dialog)) {
        CheckDlgButton(dialog, kDosMail, BST_UNCHECKED);
        Enable(dialog, kProgramAlert, true);
      } else {
        CheckDlgButton(dialog, kProgramAlert, BST_UNCHECKED);
      }
      break;
    }
    case kPlaySound:
      Enable(dialog, kSoundPath, Checked(dialog, kPlaySound));
      Enable(dialog, kSoundPick, Checked(dialog, kPlaySound));
      break;
    case kSoundPick:
      PickSoundFile(dialog);
      break;
    case kDosMailPick:
      PickProgramFile(dialog);
      break;
    case kHelpButton:
      WinHelp(dialog, kHelpFile, HELP_CONTEXT, 2);
      break;
    // Cancel returns 0 and saves nothing here, though paths chosen with either picker are already
    // in the settings.
    case 2:
      EndDialog(dialog, 0);
      break;
    case 1:
      OnOk(dialog);
      break;
    default:
      break;
  }
}

}  // namespace

BOOL OPTIONSDLGPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog);
      return TRUE;
    // Returns the button-face brush so controls draw on the dialog's face colour.
    case WM_CTLCOLOR:
      SetBkColor(static_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
      return static_cast<BOOL>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND:
      OnCommand(dialog, LOWORD(wparam));
      return TRUE;
    case WM_RBUTTONUP:
    case WM_LBUTTONUP:
      // Coordinates are read as signed shorts, so a position left of or above the client area
      // stays negative and fails the corner test.
      if (effect.OnMouse(message, wparam, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))))
        effect.Start(dialog);
      return TRUE;
    case WM_TIMER:
      if (wparam == ScreenEffect::kTimerId) effect.OnTimer();
      return TRUE;
    case WM_DESTROY:
      // Stops the effect's timer and window so they do not outlive the dialog.
      if (effect.running()) effect.Stop();
      return FALSE;
    default:
      return FALSE;
  }
}

int RunOptionsDialog(HWND owner) {
  // Returns the EndDialog value: 1 after a valid OK, 0 on cancel.
  return DialogBox(Notifier().instance, MAKEINTRESOURCE(kOptionsDialog), owner, OPTIONSDLGPROC);
}

int PickProgramFile(HWND owner) {
  Settings& s = TheSettings();
  const std::string chosen =
      PickFile(owner, LoadText(kStrProgramFilter), LoadText(kStrProgramTitle), s.dos_mail_path);
  // Cancelling leaves the stored path as it was; a choice is kept even if the options dialog is
  // then cancelled.
  if (chosen.empty()) return 0;
  s.dos_mail_path = chosen;
  return 1;
}

const ScreenEffect& OptionsScreenEffect() { return effect; }

}  // namespace vantrel
