// What the diagnostic windows and dialogs take from the library that hosts them, handed in by
// the library's entry procedure: the module their templates, menu and strings are loaded from
// (the debug window's class is registered with it too), and the ini file whose [Debug]
// section the debug window reads and writes. So diag needs nothing of the rest of the library.
#pragma once

#include "platform/types.h"

struct DiagHost {
  platform::HINSTANCE module = 0;
  // The located ini file (full path, or a bare name in the Windows directory), read at each
  // use: it is located after the library entry. Null: no ini file.
  const char* (*ini_path)() = nullptr;
};

void SetDiagHost(const DiagHost& host);
platform::HINSTANCE DiagModule();
// The ini file's path, or "" while there is none.
const char* DiagIniPath();
