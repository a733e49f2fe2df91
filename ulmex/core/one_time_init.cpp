/*
 * Runs the library's initialisation steps through a table of function pointers that a test may
 * replace. The run stops at the first step that reports failure, and the initialised flag is set
 * only when every step has run.
 */
#include "ulmex/core/one_time_init.h"

#include "ulmex/addressbook/dictionary_startup.h"
#include "ulmex/core/configuration.h"
#include "ulmex/core/library_state.h"
#include "ulmex/diag/debug_log.h"

namespace {

constexpr OneTimeInitSteps kLibrarySteps = {LocateMailIni, OpenDebugWindow, ReadMailSettings, ReadArcParam,
                                            StartDictionary};
const OneTimeInitSteps* g_steps = &kLibrarySteps;

}  // namespace

const OneTimeInitSteps& LibraryInitSteps() { return kLibrarySteps; }

void SetOneTimeInitSteps(const OneTimeInitSteps* steps) { g_steps = steps != nullptr ? steps : &kLibrarySteps; }

bool RunOneTimeInit(const char* client_ini_path) {
  // A failed ini search stops the run before the debug window opens or any settings are read.
  if (!g_steps->locate_mail_ini(client_ini_path)) return false;
  // Right after the ini file is found, so the rest of the initialisation is logged.
  g_steps->open_debug_window(0);
  if (!g_steps->read_mail_settings()) return false;
  // The archiver and dictionary steps return nothing, so they cannot fail the start.
  g_steps->read_arc_param();
  g_steps->start_dictionary();
  SetLibraryInitialised(1);
  return true;
}
