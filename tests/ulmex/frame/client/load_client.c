/* A program that does not link the library: it loads "ulmex.dll" by name, uses the 15
 * session starts of one load, frees the library and loads it again, as the notifier does
 * for every poll. Prints what it saw; exit status 0 when every step behaved. */
#include <stdio.h>

#include "platform/module.h"
#include "ulmex/ulmex.h"

typedef uint16_t (*GlobalStartFn)(HWND, const char*, uint16_t, const char*);
typedef uint16_t (*GlobalStopFn)(uint16_t);

static int run_one_load(int starts, int* last_handle, int* refused_handle) {
  HINSTANCE library = LoadLibrary("ulmex.dll");
  if (library < 32) return 1;
  GlobalStartFn start = (GlobalStartFn)(void (*)(void))GetProcAddress(library, "emlglobalstart");
  GlobalStopFn stop = (GlobalStopFn)(void (*)(void))GetProcAddress(library, (LPCSTR)(uintptr_t)35) /* ordinal */;
  if (start == NULL || stop == NULL) return 2;
  for (int i = 0; i < starts; ++i) {
    *last_handle = start(1, NULL, 1, NULL);
    stop((uint16_t)*last_handle);
  }
  *refused_handle = start(1, NULL, 1, NULL);
  FreeLibrary(library);
  return GetModuleUsage(library) == 0 ? 0 : 3;
}

int main(int argc, char** argv) {
  StartProgram(argc, argv, NULL);
  int last = 0, refused = 0, again = 0, unused = 0;
  int status = run_one_load(15, &last, &refused);
  if (status == 0) status = run_one_load(0, &unused, &again);
  printf("status %d last %d refused %d after-reload %d\n", status, last, refused, again);
  return status == 0 && last == 15 && refused == 0 && again == 1 ? 0 : 1;
}
