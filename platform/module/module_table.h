// The table of modules known to the process: every registered module definition, every
// shared object mapped by LoadLibrary, and the program itself. Shared by the module
// functions and the program start.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/module.h"

namespace platform::module {

struct ModuleRecord {
  uint64_t serial = 0;                       // identity that survives handle changes
  HINSTANCE handle = 0;                      // 0 while pending or dormant
  const ModuleDefinition* definition = nullptr;  // null for a shared object of no module
  const void* object = nullptr;              // the loader's link map of the shared object
  void* dl = nullptr;                        // our dlopen handle while references exist
  std::string file;                          // host path of the module's file
  int references = 0;                        // LoadLibrary references not yet freed
  bool linked = false;                       // mapped by the loader for the program: never unloaded
  bool program = false;                      // the running program
  bool pending = false;                      // registered while LoadLibrary maps it; not started
  bool dormant = false;                      // freed to 0, but the loader kept the object mapped
  bool started = false;                      // entry procedure ran (or none was needed)
  bool stopped = false;                      // exit procedure ran
  bool indexed = false;                      // by_name and by_ordinal are built
  std::unordered_map<std::string, FARPROC> by_name;  // upper-case export names
  std::unordered_map<WORD, FARPROC> by_ordinal;

  bool active() const { return handle != 0 && !pending && !dormant; }
};

// The one table of the process. Never destroyed: modules take their registration back from
// destructors that may run after this file's own static objects are gone.
class ModuleTable {
 public:
  static ModuleTable& instance();

  std::recursive_mutex& mutex() { return mutex_; }

  // All under mutex():
  ModuleRecord* by_handle(HINSTANCE handle);          // active records only
  ModuleRecord* by_definition(const ModuleDefinition* definition);
  ModuleRecord* by_object(const void* object);
  ModuleRecord* by_serial(uint64_t serial);
  ModuleRecord* program();
  ModuleRecord& add();
  void erase(uint64_t serial);
  HINSTANCE allocate_handle();
  std::vector<ModuleRecord*> pending();
  std::vector<ModuleRecord*> active();

 private:
  ModuleTable() = default;
  std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<ModuleRecord>> records_;
  uint64_t next_serial_ = 1;
  HINSTANCE next_handle_ = kFirstHandle;
  static constexpr HINSTANCE kFirstHandle = 0x40;
  static constexpr HINSTANCE kLastHandle = 0xFFFF;
};

// Builds the export indexes of a record on first use. Not at registration: a C++ export
// table whose addresses are cast to FARPROC may be filled by a static initialiser that runs
// after the module's constructor registered it.
void ensure_exports_indexed(ModuleRecord& record);
// The module's exit procedure: the definition's, else its export "WEP", else none.
ModuleExitProc exit_procedure(ModuleRecord& record);

// Link map of the shared object (or program) that holds an address; null if none.
const void* object_holding(const void* address);
// Host path of a link map's object; the program's own path for the program.
std::string object_file(const void* object);

// Set while LoadLibrary maps a shared object on this thread: registrations that happen
// meanwhile belong to that load and start when mapping is complete.
extern thread_local int loading_depth;

}  // namespace platform::module
