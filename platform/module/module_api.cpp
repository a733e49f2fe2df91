// LoadLibrary, FreeLibrary and the lookups of loaded modules.
//
// Contract: each successful LoadLibrary holds one reference of the dynamic loader (dlopen)
// and one usage count; each FreeLibrary gives one back. When the count of a module that
// LoadLibrary brought in reaches 0, its exit procedure runs (WEP_FREE_DLL) and the loader
// unmaps it, so the next load starts it afresh. No lock is held while the loader runs
// (module constructors and destructors take the table's lock themselves), nor while an entry
// or exit procedure runs.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <string>

#include "module/module_files.h"
#include "module/module_table.h"
#include "platform/dos_errors.h"
#include "platform/dos_paths.h"
#include "platform/module.h"

namespace platform {
namespace {

using module::ModuleRecord;
using module::ModuleTable;

constexpr HINSTANCE kEntryRefused = 20;  // the module's entry procedure refused to start

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool has_directory(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

std::string_view base_name(std::string_view path) {
  auto cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool is_file(const std::string& host) {
  struct stat st{};
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The host file of a module name, or a DOS error number.
int find_module_file(std::string_view name, std::string& host) {
  if (!has_directory(name)) {
    if (auto built = module::built_object_for(name)) {
      for (const std::string& dir : module::built_object_search_path()) {
        std::string candidate = dir + "/" + *built;
        if (is_file(candidate)) {
          host = candidate;
          return 0;
        }
      }
      return DOS_ENOFILE;
    }
  }
  ResolvedPath resolved = resolve_dos_path(name);
  if (resolved.error != 0) return resolved.error;
  if (!resolved.exists) return DOS_ENOFILE;
  if (resolved.is_directory) return DOS_EINVFMT;
  host = resolved.host;
  return 0;
}

void run_entry(const ModuleDefinition* def, HINSTANCE handle, bool& ok) {
  ok = !def || !def->entry || def->entry(handle, "") != 0;
}

}  // namespace

HINSTANCE LoadLibrary(LPCSTR name) {
  if (!name || !*name) return DOS_ENOFILE;
  std::string host;
  if (int error = find_module_file(name, host)) return static_cast<HINSTANCE>(error);

  ++module::loading_depth;
  void* dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  --module::loading_depth;
  if (!dl) return DOS_EINVFMT;  // not a shared object of this machine, or unresolved symbols
  struct link_map* object = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &object) != 0) {
    dlclose(dl);
    return DOS_EINVFMT;
  }

  ModuleTable& table = ModuleTable::instance();
  struct Start {
    const ModuleDefinition* definition;
    HINSTANCE handle;
  };
  std::vector<Start> dependencies;
  Start target{nullptr, 0};
  bool start_target = false;
  uint64_t serial = 0;
  {
    std::lock_guard lock(table.mutex());
    ModuleRecord* r = table.by_object(object);
    // Modules registered during this mapping other than the one asked for are objects it
    // depends on: they live as long as it does and start first.
    for (ModuleRecord* p : table.pending()) {
      if (p == r) continue;
      p->pending = false;
      p->handle = table.allocate_handle();
      p->started = true;
      dependencies.push_back({p->definition, p->handle});
    }
    if (!r) {  // a shared object that registered no module: exports through the loader
      r = &table.add();
      r->object = object;
      r->file = host;
      r->started = true;
    }
    if (r->pending || r->dormant || r->handle == 0) {
      r->pending = false;
      r->dormant = false;
      r->stopped = false;
      r->handle = table.allocate_handle();
      start_target = true;
    }
    r->dl = dl;
    ++r->references;
    target = {r->definition, r->handle};
    serial = r->serial;
  }

  for (const Start& d : dependencies) {
    bool ignored = true;
    run_entry(d.definition, d.handle, ignored);
  }
  if (!start_target) return target.handle;
  bool ok = true;
  run_entry(target.definition, target.handle, ok);
  {
    std::lock_guard lock(table.mutex());
    if (ModuleRecord* r = table.by_serial(serial)) {
      if (ok) {
        r->started = true;
        return target.handle;
      }
      --r->references;
      if (r->references == 0 && !r->linked) {
        r->stopped = true;  // never started: no exit procedure
        r->dormant = true;
        r->handle = 0;
      }
    }
  }
  dlclose(dl);
  {
    std::lock_guard lock(table.mutex());
    if (ModuleRecord* r = table.by_serial(serial); r && !r->definition) table.erase(serial);
  }
  return kEntryRefused;
}

void FreeLibrary(HINSTANCE handle) {
  ModuleTable& table = ModuleTable::instance();
  void* dl = nullptr;
  ModuleExitProc exit = nullptr;
  uint64_t serial = 0;
  bool last = false;
  {
    std::lock_guard lock(table.mutex());
    ModuleRecord* r = table.by_handle(handle);
    if (!r || r->references == 0) return;
    --r->references;
    dl = r->dl;
    serial = r->serial;
    if (r->references == 0 && !r->linked) {
      last = true;
      if (r->started && !r->stopped) exit = module::exit_procedure(*r);
      r->stopped = true;  // the destructor that takes the registration back must not run it again
    }
  }
  if (exit) exit(WEP_FREE_DLL);
  dlclose(dl);
  if (!last) return;
  std::lock_guard lock(table.mutex());
  ModuleRecord* r = table.by_serial(serial);
  if (!r) return;  // unmapped: its destructor took the registration back
  if (!r->definition) {
    table.erase(serial);  // nothing of it to remember; a later load finds it anew
    return;
  }
  // The loader kept the object mapped (another reference to it exists): the module is
  // stopped, and a later LoadLibrary restarts it through its entry procedure.
  r->dormant = true;
  r->handle = 0;
  r->dl = nullptr;
}

int GetModuleUsage(HINSTANCE handle) {
  ModuleTable& table = ModuleTable::instance();
  std::lock_guard lock(table.mutex());
  ModuleRecord* r = table.by_handle(handle);
  if (!r) return 0;
  return r->program ? 1 : r->references;
}

FARPROC GetProcAddress(HINSTANCE handle, LPCSTR name) {
  if (!name) return nullptr;
  ModuleTable& table = ModuleTable::instance();
  std::lock_guard lock(table.mutex());
  ModuleRecord* r = table.by_handle(handle);
  if (!r) return nullptr;
  module::ensure_exports_indexed(*r);
  auto value = reinterpret_cast<uintptr_t>(name);
  if (value < 0x10000) {  // an ordinal, not a pointer: never read through it
    auto it = r->by_ordinal.find(static_cast<WORD>(value));
    return it == r->by_ordinal.end() ? nullptr : it->second;
  }
  if (!r->definition) {
    if (!r->dl) return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(r->dl, name));
  }
  auto it = r->by_name.find(upper(name));
  return it == r->by_name.end() ? nullptr : it->second;
}

HINSTANCE GetModuleHandle(LPCSTR name) {
  ModuleTable& table = ModuleTable::instance();
  std::lock_guard lock(table.mutex());
  if (!name) {
    ModuleRecord* p = table.program();
    return (p && p->active()) ? p->handle : 0;
  }
  std::string wanted = upper(base_name(name));
  std::string wanted_stem = wanted;
  if (auto dot = wanted_stem.rfind('.'); dot != std::string::npos) wanted_stem.resize(dot);
  std::string built = upper(module::built_object_for(wanted).value_or(std::string()));
  for (ModuleRecord* r : table.active()) {
    if (r->definition && r->definition->name && upper(r->definition->name) == wanted_stem) return r->handle;
    std::string file = upper(base_name(r->file));
    if (file == wanted || (!built.empty() && file == built)) return r->handle;
  }
  return 0;
}

int GetModuleFileName(HINSTANCE handle, LPSTR buffer, int size) {
  std::string file;
  {
    ModuleTable& table = ModuleTable::instance();
    std::lock_guard lock(table.mutex());
    ModuleRecord* r = table.by_handle(handle);
    if (!r) return 0;
    file = r->file;
  }
  if (!buffer || size <= 0) return 0;
  std::string shown = host_to_dos(file).value_or(file);
  size_t n = std::min(shown.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, shown.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

const struct ResourceTable* GetModuleResources(HINSTANCE handle) {
  ModuleTable& table = ModuleTable::instance();
  std::lock_guard lock(table.mutex());
  ModuleRecord* r = table.by_handle(handle);
  return (r && r->definition) ? r->definition->resources : nullptr;
}

}  // namespace platform
