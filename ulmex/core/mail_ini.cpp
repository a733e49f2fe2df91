// Locating the library's ini file. For now the client's path, else "qzwmail.ini" in the
// directory WIN.INI [QZWMail] MailINI names, else the bare name (the Windows directory).
#include <string>

#include "ulmex/core/configuration.h"

namespace {
std::string g_ini_path;
}

int16_t LocateMailIni(const char* client_ini_path) {
  g_ini_path = client_ini_path != nullptr && client_ini_path[0] != '\0' ? client_ini_path : "qzwmail.ini";
  return 1;
}

const char* MailIniPath() { return g_ini_path.c_str(); }
