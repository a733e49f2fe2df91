// Profile files as users and other programs edit them: the input is the text of qzwmail.ini,
// WIN.INI and drives.ini at once, then (after the separator) a value to write.
// - The text reads back byte for byte, and a value written into it reads back trimmed while
//   every other entry keeps its value; erasing it leaves the others as they were.
// - Through the files: the profile functions and the library's [ArcParam] see what the text
//   holds; drives.ini maps only absolute host directories, and a drive written into it is
//   the drive read back.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/dos_paths.h"
#include "platform/profile.h"
#include "platform/profile/profile_text.h"
#include "ulmex/core/configuration.h"
#include "ulmex/core/mail_settings.h"

namespace {

using platform::profile::ProfileText;

std::vector<std::string> Names(const std::string& zero_separated) {
  std::vector<std::string> names;
  for (size_t at = 0; at < zero_separated.size();) {
    const size_t end = zero_separated.find('\0', at);
    names.push_back(zero_separated.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

struct Entry {
  std::string section, key;
  std::optional<std::string> value;
};

std::vector<Entry> AllEntries(const ProfileText& text) {
  std::vector<Entry> entries;
  for (const auto& section : Names(text.section_names()))
    for (const auto& key : Names(text.key_names(section))) entries.push_back({section, key, text.value(section, key)});
  return entries;
}

std::string Trimmed(std::string_view value) {
  size_t b = 0, e = value.size();
  while (b < e && (value[b] == ' ' || value[b] == '\t')) ++b;
  while (e > b && (value[e - 1] == ' ' || value[e - 1] == '\t')) --e;
  return std::string(value.substr(b, e - b));
}

void CheckText(const std::string& bytes, std::string_view value) {
  ProfileText text(bytes);
  FUZZ_CHECK(text.bytes() == bytes);
  // Names are listed separated by zeros: a name holding one cannot be listed.
  if (bytes.find('\0') != std::string::npos) return;
  const std::vector<Entry> before = AllEntries(text);
  for (const Entry& entry : before) FUZZ_CHECK(entry.value.has_value());

  // A value holding a line end or a zero would be another line: the callers never write one.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return;
  text.set("QZWMail", "Record", value);
  FUZZ_CHECK(text.value("QZWMail", "Record") == Trimmed(value));
  ProfileText reread(text.bytes());
  FUZZ_CHECK(reread.value("QZWMail", "Record") == Trimmed(value));
  for (const Entry& entry : before) {
    if (platform::profile::same_name(entry.section, "QZWMail") && platform::profile::same_name(entry.key, "Record"))
      continue;
    FUZZ_CHECK(reread.value(entry.section, entry.key) == entry.value);
  }
  // Erasing takes the first entry of the key; a second one of the section then counts.
  for (size_t lines = reread.bytes().size() + 1; lines > 0 && reread.erase_key("QZWMail", "Record"); --lines) {
  }
  FUZZ_CHECK(!reread.value("QZWMail", "Record"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& scratch = fuzz::Scratch::Get();
  static const bool made = [&] {
    std::filesystem::create_directories(scratch.c() / "WINDOWS" / "SYSTEM");
    std::filesystem::create_directories(scratch.c() / "QZW");
    fuzz::Scratch::Write(scratch.c() / "QZW" / "qzwmail.ini", "");
    LocateMailIni("C:\\QZW\\qzwmail.ini");
    return true;
  }();
  (void)made;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string text(fuzz::TakePart(rest));
  const std::string_view value = fuzz::TakePart(rest);
  CheckText(text, value);

  // WIN.INI and qzwmail.ini through the profile functions.
  fuzz::Scratch::Write(scratch.c() / "WINDOWS" / "WIN.INI", text);
  fuzz::Scratch::Write(scratch.c() / "QZW" / "qzwmail.ini", text);
  const ProfileText parsed(text);
  char buffer[256];
  platform::GetProfileString("QZWMail", "MailINI", "-", buffer, sizeof buffer);
  const auto mail_ini = parsed.value("QZWMail", "MailINI");
  if (mail_ini && mail_ini->size() < sizeof buffer && mail_ini->find('\0') == std::string::npos)
    FUZZ_CHECK(*mail_ini == buffer);
  ReadArcParam();
  const ulmex::ArcSettings& arc = ulmex::TheMailSettings().arc;
  FUZZ_CHECK(arc.arc_min >= 128 && arc.arc_ext.size() <= 100 && arc.pack_par.size() <= 32);

  // drives.ini: drive C stays in the scratch root whatever the text maps (the first entry of
  // a letter counts), so the layer never creates directories elsewhere on the host.
  fuzz::Scratch::Write(scratch.root() / "drives.ini", "[Drives]\nC=" + scratch.c().string() + "\n" + text);
  platform::reset_drive_map();
  for (int drive = 0; drive < 26; ++drive) {
    const auto root = platform::drive_root(drive);
    if (!root) continue;
    FUZZ_CHECK(!root->empty() && (*root)[0] == '/');
    FUZZ_CHECK(*root == "/" || root->back() != '/');
  }
  FUZZ_CHECK(platform::drive_root(2) == scratch.c().string());
  const std::string q_dir = (scratch.root() / "q dir").string();
  FUZZ_CHECK(platform::map_drive('Q' - 'A', q_dir));
  FUZZ_CHECK(platform::drive_root('Q' - 'A') == q_dir);
  return 0;
}
