/* Modules: shared objects and programs as the platform knows them.
 *
 * A module of this system (the mail library, the archiver, a program) describes itself with a
 * ModuleDefinition: its name, its export table (name, ordinal, address), its compiled
 * resources and its entry and exit procedures. It makes itself known to the layer with
 * PLATFORM_MODULE(definition) at file scope in one of its sources:
 *
 *   static const ModuleExport kExports[] = {
 *     {"WEP", 1, platform::export_address(LibraryExit)},
 *     {"EMLGLOBALSTART", 34, platform::export_address(EMLGlobalStart)},
 *   };
 *   static const ModuleDefinition kModule = {"ULMEX", kExports, 2, &kResources,
 *                                            LibraryEntry, LibraryExit};
 *   PLATFORM_MODULE(kModule)
 *
 * The macro registers the definition from a constructor of the shared object, so it works the
 * same whether the object is loaded with LoadLibrary or linked into the program:
 * - Loaded with LoadLibrary: the registration happens while the object is being mapped; when
 *   mapping is complete (every static initialiser of the object has run) LoadLibrary gives the
 *   module a fresh instance handle and calls its entry procedure with that handle and an empty
 *   command line. A 0 from the entry procedure makes the load fail (error 20). The last
 *   FreeLibrary calls the exit procedure (WEP_FREE_DLL) and unmaps the object; its destructor
 *   takes the registration back, so a later LoadLibrary maps it anew with fresh static data
 *   and a new instance handle. (A shared object that the dynamic loader keeps mapped, e.g.
 *   because the program also links it, is restarted through its entry procedure instead.)
 *   Build module objects with -fno-gnu-unique, or the loader may refuse to unmap them.
 * - Linked into the program (or mapped by a dependency): the registration happens before
 *   main() while the loader initialises the object; the module gets its instance handle and
 *   its entry procedure runs at once, inside that initialisation, so an entry procedure may
 *   only rely on constant-initialised data of its module. Its exit procedure runs when the
 *   process ends (WEP_SYSTEM_EXIT). LoadLibrary of such a module only counts a reference.
 *
 * A client binds with proc_cast: auto start = platform::proc_cast<WORD (*)(HWND, LPCSTR, WORD,
 * LPCSTR)>(GetProcAddress(module, "EMLGlobalStart")).
 *
 * The program itself is a module too: main() calls StartProgram with its arguments and its
 * definition and gets the program's instance handle.
 *
 * LoadLibrary results: an instance handle (32 or more), or an error number below 32:
 * 2 file not found, 3 path not found, 11 not a loadable module, 20 the module's entry
 * procedure refused to start. */
#pragma once

#include "platform/types.h"

PLATFORM_BEGIN_DECLS

/* The compiled resources of a module (dialogs, menus, strings, ...), defined by the
 * resource layer in platform/resources.h. */
struct ResourceTable;

/* One exported function. A name of NULL exports by ordinal only; an ordinal of 0 by name only. */
typedef struct ModuleExport {
  const char* name;
  WORD ordinal;
  FARPROC address;
} ModuleExport;

/* Entry procedure (a library's LibMain): instance handle and command line; nonzero = started. */
typedef BOOL (*ModuleEntryProc)(HINSTANCE instance, LPCSTR command_line);
/* Exit procedure (WEP): the reason; the result is ignored. */
typedef int (*ModuleExitProc)(int exit_type);

#define WEP_FREE_DLL 0
#define WEP_SYSTEM_EXIT 1

typedef struct ModuleDefinition {
  const char* name;                       /* module name, e.g. "ULMEX"; matched without regard to case */
  const ModuleExport* exports;            /* may be NULL when export_count is 0 */
  UINT export_count;
  const struct ResourceTable* resources;  /* may be NULL */
  ModuleEntryProc entry;                  /* may be NULL */
  ModuleExitProc exit;                    /* may be NULL: then the export "WEP", if any */
} ModuleDefinition;

/* Loads a module by name: "ulmex.dll" and the archiver ("unizip", "unizip.dll") in any case
 * are the built shared objects libulmex.so and libunizip.so, looked for in the program's
 * directory, then in each directory of LD_LIBRARY_PATH, then beside the platform layer;
 * any other name is the DOS path of a shared object. Returns the instance handle (>= 32) or
 * an error number (< 32). Each successful call adds one to the module's usage count. */
PLATFORM_EXPORT HINSTANCE LoadLibrary(LPCSTR name);
/* Drops one reference taken by LoadLibrary; at 0 the module's WEP runs and it is unloaded. */
PLATFORM_EXPORT void FreeLibrary(HINSTANCE module);
/* References taken by LoadLibrary and not yet freed; 1 for the program itself; 0 for an
 * unknown handle. A module linked into the program is never unloaded, whatever its count. */
PLATFORM_EXPORT int GetModuleUsage(HINSTANCE module);
/* An export by name (without regard to case) or, when the pointer's value is below 0x10000,
 * by ordinal (MAKEINTRESOURCE-style). NULL when the module or the export is unknown. */
PLATFORM_EXPORT FARPROC GetProcAddress(HINSTANCE module, LPCSTR name);
/* The instance of a module known to the layer, by module name or file name without regard
 * to case ("ULMEX", "ulmex.dll"); NULL gives the program's own instance. 0 if none. */
PLATFORM_EXPORT HINSTANCE GetModuleHandle(LPCSTR name);
/* The module's file (a DOS path where the drive map reaches it), cut to size - 1 characters
 * and a zero; returns the number of characters copied, 0 for an unknown handle. */
PLATFORM_EXPORT int GetModuleFileName(HINSTANCE module, LPSTR buffer, int size);
/* The module's compiled resources, or NULL. */
PLATFORM_EXPORT const struct ResourceTable* GetModuleResources(HINSTANCE module);

/* Registration, normally through PLATFORM_MODULE. RegisterModule returns the instance
 * handle (0 while a LoadLibrary of the module is still mapping it). */
PLATFORM_EXPORT HINSTANCE RegisterModule(const ModuleDefinition* definition);
PLATFORM_EXPORT void UnregisterModule(const ModuleDefinition* definition);
/* The current instance handle of a registered definition, 0 if it has none. */
PLATFORM_EXPORT HINSTANCE ModuleInstance(const ModuleDefinition* definition);

/* Program start, called first thing in main(): registers the program as a module (its name
 * and resources from the definition, which may be NULL; the definition's entry procedure is
 * not called: main() is the program's entry) and returns its instance handle. */
PLATFORM_EXPORT HINSTANCE StartProgram(int argc, char** argv, const ModuleDefinition* definition);
/* The program's arguments as one command line (the program name excluded), arguments with
 * blanks or quotes in double quotes: what a program's WinMain receives. "" before StartProgram. */
PLATFORM_EXPORT LPCSTR ProgramCommandLine(void);
/* The show command the program was started with (WinExec passes it); 1 (show normally)
 * when it was started otherwise. */
PLATFORM_EXPORT int ProgramShowCommand(void);
/* The program's path followed by its command line. */
PLATFORM_EXPORT LPCSTR GetCommandLine(void);

PLATFORM_END_DECLS

/* Registers a module definition when its shared object is initialised and takes the
 * registration back when the object is unmapped. Use once per module, at file scope. */
#define PLATFORM_MODULE(definition)                                              \
  __attribute__((constructor)) static void platform_module_register_(void) {     \
    PLATFORM_MODULE_NS RegisterModule(&(definition));                            \
  }                                                                              \
  __attribute__((destructor)) static void platform_module_unregister_(void) {    \
    PLATFORM_MODULE_NS UnregisterModule(&(definition));                          \
  }

#ifdef __cplusplus
#define PLATFORM_MODULE_NS ::platform::

namespace platform {
/* Casts between FARPROC and a module function's own type. (A direct cast between function
 * types is what -Wcast-function-type warns about; void (*)(void) is the agreed go-between.) */
template <class Function>
inline Function proc_cast(FARPROC address) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(address));
}
template <class Function>
inline FARPROC export_address(Function* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(function));
}
}  // namespace platform
#else
#define PLATFORM_MODULE_NS
#endif
