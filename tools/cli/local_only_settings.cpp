#include "tools/cli/local_only_settings.h"

#include <stdlib.h>

#include <system_error>
#include <vector>

#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "platform/profile.h"

namespace cli {
namespace {

constexpr const char* kMailSection = "QZWMail";
constexpr int kListSize = 16384;
constexpr int kValueSize = 256;  // what the library reads a value into

// The ini file the library reads: qzwmail.ini in the directory WIN.INI's MailINI names,
// else qzwmail.ini of the Windows directory.
std::string WorkstationIni() {
  char directory[kValueSize];
  platform::GetProfileString(kMailSection, "MailINI", "", directory, sizeof directory);
  std::string path = directory;
  if (!path.empty()) {
    if (path.back() != '\\') path += '\\';
    path += "qzwmail.ini";
    if (platform::access(path.c_str(), 0) == 0) return path;
  }
  return "qzwmail.ini";
}

// Names of a profile listing: each followed by a zero, one more zero at the end.
std::vector<std::string> Names(const std::vector<char>& list, int count) {
  std::vector<std::string> names;
  for (int at = 0; at < count;) {
    std::string name(&list[static_cast<size_t>(at)]);
    at += static_cast<int>(name.size()) + 1;
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

}  // namespace

LocalOnlySettings::~LocalOnlySettings() {
  std::error_code ignored;
  if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
}

bool LocalOnlySettings::Make() {
  const std::string source = WorkstationIni();
  const char* tmp = getenv("TMPDIR");
  std::string pattern = (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "ulmex-settings.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return false;
  directory_ = pattern;
  const auto dos_directory = platform::reach_host_path(directory_.string());
  if (!dos_directory) return false;
  ini_path_ = *dos_directory + (dos_directory->back() == '\\' ? "" : "\\") + "qzwmail.ini";

  std::vector<char> sections(kListSize), keys(kListSize);
  const int section_count =
      platform::GetPrivateProfileString(nullptr, nullptr, "", sections.data(), kListSize, source.c_str());
  bool any = false;
  for (const std::string& section : Names(sections, section_count)) {
    const int key_count =
        platform::GetPrivateProfileString(section.c_str(), nullptr, "", keys.data(), kListSize, source.c_str());
    for (const std::string& key : Names(keys, key_count)) {
      char value[kValueSize];
      platform::GetPrivateProfileString(section.c_str(), key.c_str(), "", value, sizeof value, source.c_str());
      if (!platform::WritePrivateProfileString(section.c_str(), key.c_str(), value, ini_path_.c_str())) return false;
      any = true;
    }
  }
  if (!any) return false;
  // No post office to read, and no password kept beyond the workstation's own file.
  return platform::WritePrivateProfileString(kMailSection, "IsCnfDir", "", ini_path_.c_str()) &&
         platform::WritePrivateProfileString(kMailSection, "PName", "-", ini_path_.c_str());
}

}  // namespace cli
