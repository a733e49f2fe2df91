// The notifier's settings: section "Vantrel" of "vantrel.ini" in the Windows directory.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

struct Settings {
  std::string wav_path;        // sound file played when new envelopes arrive
  int32_t timer_tick = 5;      // polling interval in minutes, not range-checked when loaded
  int message_alert = 0;       // message box about new envelopes
  int program_alert = 0;       // start the program matching the first listed envelope
  int check_qzwmail = 1;       // 1: sessions with user type 1; 0: user type 2
  int play_wav = 0;
  int dos_mail_start = 0;      // start the DOS mail program instead of the Windows programs
  std::string dos_mail_path;   // its command line
  int xwin = 10, ywin = 10, wwin = 620, hwin = 200;  // the main window's outer rectangle
  // A desktop notification naming the new envelopes (beyond the alerts above): on unless the
  // user turns it off, so that a new user learns of new mail without setting anything.
  int desktop_notify = 1;
};

Settings& TheSettings();

// "C:\WINDOWS\vantrel.ini": the Windows directory + "\vantrel.ini", or + "vantrel.ini" when
// that directory is a root such as C:\.
std::string SettingsFilePath();
inline constexpr const char* kSettingsSection = "Vantrel";

void LoadSettings();
void SaveSettings();

// The user type the library sessions are started with: 1 when check_qzwmail is on, else 2.
uint16_t SessionUserType();

}  // namespace vantrel
