// The settings of a session that works on the local box alone, for when the post office (or
// the user's record in it) cannot be read: the workstation's qzwmail.ini, found as the
// library finds it, copied into a private directory with IsCnfDir left empty. The library
// then starts without the post office and refuses the log-on, so a letter is saved in the
// local box and the local boxes can be listed. The password is not copied: nothing checks it
// without the post office.
#pragma once

#include <filesystem>
#include <string>

namespace cli {

class LocalOnlySettings {
 public:
  LocalOnlySettings() = default;
  ~LocalOnlySettings();
  LocalOnlySettings(const LocalOnlySettings&) = delete;
  LocalOnlySettings& operator=(const LocalOnlySettings&) = delete;

  // Makes the copy; false when the workstation's ini file cannot be read or copied.
  bool Make();
  // The DOS path of the copy, for EMLGlobalStart.
  const std::string& ini_path() const { return ini_path_; }

 private:
  std::filesystem::path directory_;
  std::string ini_path_;
};

}  // namespace cli
