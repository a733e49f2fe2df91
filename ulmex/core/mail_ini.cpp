// Finding the library's ini file: the client's path, else the directory that WIN.INI's
// [QZWMail] MailINI names, else qzwmail.ini of the Windows directory.
#include <string>

#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "platform/profile.h"
#include "ulmex/core/configuration.h"
#include "ulmex/core/configuration_messages.h"
#include "ulmex/core/path_names.h"

namespace {

// Function-local: the library entry may reset it before dynamic initialisation has run.
std::string& IniPath() {
  static std::string path;
  return path;
}

bool FileExists(const char* path) { return platform::access(path, 0) == 0; }

}  // namespace

int CheckDirectory(const char* path) {
  if (!path || !*path) return -1;
  const int drive = ulmex::DriveNumber(path[0]);
  if (drive < 0) return -1;
  // Whether a change of directory to the path would succeed, without changing anything.
  const platform::ResolvedPath resolved = platform::resolve_dos_path(path);
  return resolved.error == 0 && resolved.exists && resolved.is_directory ? drive : -1;
}

int16_t LocateMailIni(const char* client_ini_path) {
  if (client_ini_path && *client_ini_path && FileExists(client_ini_path)) {
    IniPath() = client_ini_path;
    return 1;
  }
  char mail_ini[256];
  platform::GetProfileString("QZWMail", "MailINI", "", mail_ini, 255);
  if (CheckDirectory(mail_ini) == -1) {
    ShowConfigurationMessage(kMsgMailIniMissing);
    platform::WriteProfileString("QZWMail", "MailINI", mail_ini);
    return 0;
  }
  std::string path = ulmex::JoinPath(mail_ini, "qzwmail.ini");
  if (!FileExists(path.c_str())) path = "qzwmail.ini";
  IniPath() = path;
  return 1;
}

const char* MailIniPath() { return IniPath().c_str(); }

void ResetMailIniPath() { IniPath().clear(); }
