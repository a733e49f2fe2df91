#include "ulmex/core/library_entry.h"

#include "platform/module.h"
#include "platform/resources.h"
#include "ulmex/addressbook/the_dictionary.h"
#include "ulmex/core/configuration.h"
#include "ulmex/core/core_state.h"
#include "ulmex/core/library_state.h"
#include "ulmex/diag/debug_log.h"
#include "ulmex/diag/diag_host.h"
#include "ulmex/resources/ulmex_resources.h"

platform::BOOL LibraryEntry(platform::HINSTANCE instance, platform::LPCSTR /*command_line*/) {
  // Runs inside the object's initialisation when a program links the library, and again
  // when the module layer restarts a library that stayed mapped: only constant-initialised
  // data may be relied on, and everything is set back to the state of a fresh load.
  ResetLibraryState();
  ResetCoreState();
  ResetDebugLog();
  SetLibraryInstance(instance);
  // The diagnostic windows and dialogs load from this module and read the located ini file.
  SetDiagHost({instance, MailIniPath});
  // Only the table's address is taken here; its texts are read on first use.
  platform::register_module_resources(instance, &kUlmexResources);
  return 1;
}

extern "C" int WEP(int exit_type) {
  // Sessions, the presence file and heap copies are left to the unload. The debug window and
  // its class are taken down and the resources withdrawn: they point into this object, which
  // is unmapped (or restarted) next.
  if (exit_type == WEP_FREE_DLL) {
    // A modified dictionary is saved now, while the debug log can still report it; a
    // library that stays mapped and is restarted must not carry the old one over.
    ulmex::EndDictionary();
    CloseDebugWindow();
    platform::register_module_resources(LibraryInstance(), nullptr);
  }
  return 1;
}
