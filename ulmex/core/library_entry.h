// The library's entry and exit procedures, called by the module layer when the library is
// loaded (or restarted) and when its last user frees it.
#pragma once

#include "platform/types.h"
#include "ulmex/ulmex.h"  // WEP, the exit procedure

// A load starts from nothing: no sessions, flags 0, no debug window. Saves the instance.
platform::BOOL LibraryEntry(platform::HINSTANCE instance, platform::LPCSTR command_line);

