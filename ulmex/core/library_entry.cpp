#include "ulmex/core/library_entry.h"

#include "platform/module.h"
#include "ulmex/core/core_state.h"
#include "ulmex/core/library_state.h"
#include "ulmex/diag/debug_log.h"

platform::BOOL LibraryEntry(platform::HINSTANCE instance, platform::LPCSTR /*command_line*/) {
  // Runs inside the object's initialisation when a program links the library, and again
  // when the module layer restarts a library that stayed mapped: only constant-initialised
  // data may be relied on, and everything is set back to the state of a fresh load.
  ResetLibraryState();
  ResetCoreState();
  ResetDebugLog();
  SetLibraryInstance(instance);
  return 1;
}

extern "C" int WEP(int exit_type) {
  // Sessions, the presence file and heap copies are left to the unload. The debug window is
  // taken down with its class, as their procedure is code of this object: nothing may call
  // it once the object is unmapped or restarted.
  if (exit_type == WEP_FREE_DLL) CloseDebugWindow();
  return 1;
}
