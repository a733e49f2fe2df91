// Library-global values other than the session table: one set per load of the library,
// shared by every session of the process.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The module instance saved by the library entry; the library's dialogs, menu and string
// table are loaded from it and the debug window class is registered with it.
platform::HINSTANCE LibraryInstance();
void SetLibraryInstance(platform::HINSTANCE instance);

// 1 while the library counts as logged on to the post office (set and cleared by the
// log-on); what EMLGetConnectionType reports.
uint16_t PostOfficeConnectionFlag();
void SetPostOfficeConnectionFlag(uint16_t value);

// 1 once the one-time initialisation of EMLGlobalStart has succeeded.
uint16_t LibraryInitialised();
void SetLibraryInitialised(uint16_t value);

// A fresh load: flags 0 and an empty session table.
void ResetLibraryState();
