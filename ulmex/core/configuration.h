// The library's configuration steps run by the first EMLGlobalStart of a load, in this
// order: LocateMailIni, (the debug window), ReadMailSettings, ReadArcParam. The values they
// read are in mail_settings.h.
#pragma once

#include <cstdint>

// Finds the library's ini file (the client's path, else through WIN.INI [QZWMail] MailINI)
// and keeps its path; 1 when the ini path is set, 0 on failure.
int16_t LocateMailIni(const char* client_ini_path);
// The located ini file: full path or bare name (a bare name lies in the Windows directory).
// Empty until LocateMailIni has succeeded. Every later ini access uses it.
const char* MailIniPath();
// Forgets the ini path (a fresh load of the library).
void ResetMailIniPath();
// The path's drive number (A is 0) when it names an existing directory, else -1.
int CheckDirectory(const char* path);

// Reads section [QZWMail], creates the local directories, reads is99.cnf and checks the
// user in freg.dbf: 1 when every check passed, 0 otherwise (one message per problem).
int16_t ReadMailSettings();
// Reads section [ArcParam].
void ReadArcParam();
