/*
 * Keeps the library's saved instance handle and two flags in file-local variables that other code
 * reaches only through these getters and setters.
 */
#include "ulmex/core/library_state.h"

#include "ulmex/core/session_table.h"

namespace {

platform::HINSTANCE g_instance = 0;
uint16_t g_post_office_connected = 0;
uint16_t g_initialised = 0;

}  // namespace

platform::HINSTANCE LibraryInstance() { return g_instance; }
void SetLibraryInstance(platform::HINSTANCE instance) { g_instance = instance; }

uint16_t PostOfficeConnectionFlag() { return g_post_office_connected; }
void SetPostOfficeConnectionFlag(uint16_t value) { g_post_office_connected = value; }

uint16_t LibraryInitialised() { return g_initialised; }
void SetLibraryInitialised(uint16_t value) { g_initialised = value; }

// The saved instance handle is not cleared here; only the two flags and the session table return
// to their start values.
void ResetLibraryState() {
  g_post_office_connected = 0;
  g_initialised = 0;
  ResetSessionTable();
}
