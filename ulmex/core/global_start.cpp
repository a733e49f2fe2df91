// The session exports: EMLGlobalStart, EMLGlobalStop and the two connection-type queries.
#include "ulmex/core/library_state.h"
#include "ulmex/core/one_time_init.h"
#include "ulmex/core/session_table.h"
#include "ulmex/ulmex.h"

using platform::HWND;

extern "C" {

uint16_t EMLGlobalStart(HWND window, const char* ini_path, uint16_t user_type, const char* receive_dir) {
  const uint16_t session = TakeSessionSlot(window, user_type, receive_dir);
  if (session == 0) return 0;
  if (LibraryInitialised() != 0) return session;
  // A failed initialisation keeps the slot it took; the next start runs it again.
  return RunOneTimeInit(ini_path) ? session : 0;
}

uint16_t EMLGlobalStop(uint16_t session) { return EndSession(session) ? 0 : 1; }

uint16_t EMLGetConnectionType(void) {
  ADDDEBSTR("--> EMLGetConnectionType( )");
  uint16_t result = PO_TYPE_OFFLINE;
  if (PostOfficeConnectionFlag() != 0) {
    ADDDEBSTR("    Res => PO_TYPE_LAN");
    result = PO_TYPE_LAN;
  } else {
    ADDDEBSTR("    Res => PO_TYPE_OFFLINE");
  }
  ADDDEBSTR("--- End => EMLGetConnectionType( )");
  return result;
}

uint16_t EMLGETTASKCONNECTIONTYPE(uint16_t session) { return SessionConnectionType(session); }

}  // extern "C"
