/* A C client of the library: compiled as C against the public header alone, it binds the
 * library by name through the module layer, as a program of the platform does. */
#include <stddef.h>

#include "platform/module.h"
#include "ulmex/ulmex.h"

typedef uint16_t (*GlobalStartFn)(HWND, const char*, uint16_t, const char*);
typedef uint16_t (*GlobalStopFn)(uint16_t);
typedef uint16_t (*ConnectionTypeFn)(void);

/* The header's prototypes have the types a C client expects. */
static const GlobalStartFn linked_start = EMLGlobalStart;
static const GlobalStopFn linked_stop = EMLGlobalStop;
static void (*const linked_log)(const char*, ...) = ADDDEBFSTR;

int c_client_messages_ok(void) {
  return EMLM_CONNECT == 1135 && EMLM_ENVELOPE == 1137 && EMLM_SENT == 1138 && EMLM_RECEIVED == 1140 &&
         EMLM_STATE == 1141 && PO_TYPE_LAN == 1 && PO_TYPE_OFFLINE == 0 && linked_start != NULL &&
         linked_stop != NULL && linked_log != NULL;
}

/* Loads "ulmex.dll", starts and stops one session for window and frees the library. Returns
 * the session handle the start gave, or -1 when the library or an export was not found. */
int c_client_start_stop(HWND window) {
  HINSTANCE library = LoadLibrary("ulmex.dll");
  if (library < 32) return -1;
  GlobalStartFn start = (GlobalStartFn)(void (*)(void))GetProcAddress(library, "EMLGlobalStart");
  GlobalStopFn stop = (GlobalStopFn)(void (*)(void))GetProcAddress(library, "EMLGlobalStop");
  ConnectionTypeFn type = (ConnectionTypeFn)(void (*)(void))GetProcAddress(library, "EMLGetConnectionType");
  int session = -1;
  if (start != NULL && stop != NULL && type != NULL && type() == PO_TYPE_OFFLINE) {
    session = start(window, NULL, 1, NULL);
    if (session != 0 && stop((uint16_t)session) != 0) session = -1;
  }
  FreeLibrary(library);
  return session;
}
