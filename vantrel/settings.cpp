// Loading and saving the notifier's settings in "vantrel.ini" (section "Vantrel") through the
// platform's profile functions; a missing file or key gives the default.
#include "vantrel/settings.h"

#include <cstdio>

#include "platform/dos_paths.h"
#include "platform/profile.h"

namespace vantrel {
namespace {

// Each value read back is cut to 79 characters, since 80 is the size passed to the profile call,
// one character short of the buffer.
constexpr int kPathLength = 80;  // longest path read back from the file

// A missing key, or a missing file, gives the empty default, so an unset path comes back as "".
std::string ReadString(const std::string& file, const char* key) {
  char buffer[kPathLength + 1] = {};
  platform::GetPrivateProfileString(kSettingsSection, key, "", buffer, kPathLength, file.c_str());
  return buffer;
}

// The profile-integer function answers 16 bits; negative values come back as they were written.
int ReadInt(const std::string& file, const char* key, int default_value) {
  // A stored "-1" comes back from the 16-bit call as 65535, and the int16_t cast turns it back
  // into -1.
  return static_cast<int16_t>(platform::GetPrivateProfileInt(kSettingsSection, key, default_value, file.c_str()));
}

// Every int value is widened to long and written in decimal, so anything ReadInt can return is
// written back the same way.
void WriteInt(const std::string& file, const char* key, long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  platform::WritePrivateProfileString(kSettingsSection, key, text, file.c_str());
}

// For example, a stored wwin of 1600 lies outside 620..1500, so the window width falls back to
// 620; the bounds themselves are allowed.
int InRangeOr(int value, int low, int high, int fallback) { return value < low || value > high ? fallback : value; }

}  // namespace

Settings& TheSettings() {
  static Settings settings;
  return settings;
}

std::string SettingsFilePath() {
  char directory[260] = {};
  platform::GetWindowsDirectory(directory, sizeof directory);
  std::string path = directory;
  return path + (path.size() <= 3 ? "vantrel.ini" : "\\vantrel.ini");
}

// Each setting is read again and overwritten, so settings that were changed but not saved are
// lost.
void LoadSettings() {
  const std::string file = SettingsFilePath();
  Settings& s = TheSettings();
  s.wav_path = ReadString(file, "wav_path");
  // The cast keeps a negative stored value from going through as a negative interval: -1 becomes
  // 65535 minutes.
  s.timer_tick = static_cast<uint16_t>(ReadInt(file, "timerTick", 5));
  s.message_alert = ReadInt(file, "messageAlert", 0);
  s.program_alert = ReadInt(file, "programAlert", 0);
  s.check_qzwmail = ReadInt(file, "check_qzwmail", 1);
  s.play_wav = ReadInt(file, "play_wav", 0);
  s.dos_mail_start = ReadInt(file, "dos_mail_start", 0);
  s.dos_mail_path = ReadString(file, "dos_mail_path");
  s.xwin = InRangeOr(ReadInt(file, "xwin", 10), 0, 1000, 10);
  s.ywin = InRangeOr(ReadInt(file, "ywin", 10), 0, 1000, 10);
  s.wwin = InRangeOr(ReadInt(file, "wwin", 620), 620, 1500, 620);
  s.hwin = InRangeOr(ReadInt(file, "hwin", 200), 200, 1500, 200);
  s.desktop_notify = ReadInt(file, "desktop_notify", 1);
}

// Every key is written, defaults included, so the file ends up holding the full set.
void SaveSettings() {
  const std::string file = SettingsFilePath();
  const Settings& s = TheSettings();
  platform::WritePrivateProfileString(kSettingsSection, "wav_path", s.wav_path.c_str(), file.c_str());
  platform::WritePrivateProfileString(kSettingsSection, "dos_mail_path", s.dos_mail_path.c_str(), file.c_str());
  WriteInt(file, "timerTick", s.timer_tick);
  WriteInt(file, "messageAlert", s.message_alert);
  WriteInt(file, "programAlert", s.program_alert);
  WriteInt(file, "check_qzwmail", s.check_qzwmail);
  WriteInt(file, "play_wav", s.play_wav);
  WriteInt(file, "dos_mail_start", s.dos_mail_start);
  WriteInt(file, "xwin", s.xwin);
  WriteInt(file, "ywin", s.ywin);
  WriteInt(file, "wwin", s.wwin);
  WriteInt(file, "hwin", s.hwin);
  WriteInt(file, "desktop_notify", s.desktop_notify);
}

// 1 when check_qzwmail holds any non-zero value, not only 1.
uint16_t SessionUserType() { return TheSettings().check_qzwmail ? 1 : 2; }

}  // namespace vantrel
