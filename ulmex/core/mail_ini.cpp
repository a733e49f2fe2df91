// Locating the library's ini file. For now: the client's path; else "qzwmail.ini" in the
// directory that WIN.INI [QZWMail] MailINI names; else the bare name, which the profile
// functions look for in the Windows directory.
#include <string>

#include "platform/profile.h"
#include "ulmex/core/configuration.h"

namespace {
std::string g_ini_path;
}

int16_t LocateMailIni(const char* client_ini_path) {
  if (client_ini_path != nullptr && client_ini_path[0] != '\0') {
    g_ini_path = client_ini_path;
    return 1;
  }
  char directory[256];
  platform::GetProfileString("QZWMail", "MailINI", "", directory, sizeof directory);
  g_ini_path = directory[0] != '\0' ? std::string(directory) + "\\qzwmail.ini" : "qzwmail.ini";
  return 1;
}

const char* MailIniPath() { return g_ini_path.c_str(); }
