// The module table and module registration.
//
// Contract: a module definition is registered by its shared object's constructor
// (PLATFORM_MODULE). A registration that happens while LoadLibrary maps the object is left
// pending; LoadLibrary starts it (instance handle, entry procedure) once mapping is complete.
// Any other registration comes from an object the loader mapped for the program (linked, or a
// dependency): it gets its handle and its entry procedure runs at once, and it stays for the
// life of the process. The object's destructor takes the registration back; if the exit
// procedure has not run by then (process end), it runs with WEP_SYSTEM_EXIT.
#include "module/module_table.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>

#include "module/module_files.h"

namespace platform::module {

thread_local int loading_depth = 0;

ModuleTable& ModuleTable::instance() {
  static ModuleTable* table = new ModuleTable();  // never destroyed, see the class comment
  return *table;
}

ModuleRecord* ModuleTable::by_handle(HINSTANCE handle) {
  if (handle == 0) return nullptr;
  for (auto& r : records_)
    if (r->handle == handle && r->active()) return r.get();
  return nullptr;
}

ModuleRecord* ModuleTable::by_definition(const ModuleDefinition* definition) {
  for (auto& r : records_)
    if (r->definition == definition) return r.get();
  return nullptr;
}

ModuleRecord* ModuleTable::by_object(const void* object) {
  if (!object) return nullptr;
  for (auto& r : records_)
    if (r->object == object) return r.get();
  return nullptr;
}

ModuleRecord* ModuleTable::by_serial(uint64_t serial) {
  for (auto& r : records_)
    if (r->serial == serial) return r.get();
  return nullptr;
}

ModuleRecord* ModuleTable::program() {
  for (auto& r : records_)
    if (r->program) return r.get();
  return nullptr;
}

ModuleRecord& ModuleTable::add() {
  records_.push_back(std::make_unique<ModuleRecord>());
  records_.back()->serial = next_serial_++;
  return *records_.back();
}

void ModuleTable::erase(uint64_t serial) {
  std::erase_if(records_, [serial](const auto& r) { return r->serial == serial; });
}

HINSTANCE ModuleTable::allocate_handle() {
  // Handles stay within 16 bits (callers of the platform keep them in a WORD) and are not
  // given out again while a module holds them.
  for (;;) {
    HINSTANCE h = next_handle_;
    next_handle_ = (next_handle_ == kLastHandle) ? kFirstHandle : next_handle_ + 1;
    bool used = std::any_of(records_.begin(), records_.end(), [h](const auto& r) { return r->handle == h; });
    if (!used) return h;
  }
}

std::vector<ModuleRecord*> ModuleTable::pending() {
  std::vector<ModuleRecord*> out;
  for (auto& r : records_)
    if (r->pending) out.push_back(r.get());
  return out;
}

std::vector<ModuleRecord*> ModuleTable::active() {
  std::vector<ModuleRecord*> out;
  for (auto& r : records_)
    if (r->active()) out.push_back(r.get());
  return out;
}

void ensure_exports_indexed(ModuleRecord& record) {
  if (record.indexed) return;
  record.indexed = true;
  const ModuleDefinition* def = record.definition;
  if (!def) return;
  for (UINT i = 0; def->exports && i < def->export_count; ++i) {
    const ModuleExport& e = def->exports[i];
    if (e.name) {
      std::string key(e.name);
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      record.by_name.emplace(std::move(key), e.address);  // the first of two equal names wins
    }
    if (e.ordinal != 0) record.by_ordinal.emplace(e.ordinal, e.address);
  }
}

ModuleExitProc exit_procedure(ModuleRecord& record) {
  if (!record.definition) return nullptr;
  if (record.definition->exit) return record.definition->exit;
  ensure_exports_indexed(record);
  auto wep = record.by_name.find("WEP");
  return wep == record.by_name.end() ? nullptr : proc_cast<ModuleExitProc>(wep->second);
}

const void* object_holding(const void* address) {
  Dl_info info{};
  struct link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return nullptr;
  return map;
}

std::string object_file(const void* object) {
  auto* map = static_cast<const struct link_map*>(object);
  if (!map || !map->l_name || map->l_name[0] == '\0') return program_file();
  return map->l_name;
}

}  // namespace platform::module

namespace platform {

using module::ModuleRecord;
using module::ModuleTable;

HINSTANCE RegisterModule(const ModuleDefinition* definition) {
  if (!definition) return 0;
  ModuleTable& table = ModuleTable::instance();
  ModuleEntryProc entry = nullptr;
  HINSTANCE handle = 0;
  {
    std::lock_guard lock(table.mutex());
    if (ModuleRecord* known = table.by_definition(definition)) return known->handle;
    const void* object = module::object_holding(definition);
    ModuleRecord& r = table.add();
    r.definition = definition;
    r.object = object;
    r.file = module::object_file(object);
    if (module::loading_depth > 0) {
      r.pending = true;  // LoadLibrary starts it when the mapping is complete
      return 0;
    }
    r.linked = true;
    r.handle = handle = table.allocate_handle();
    r.started = true;
    entry = definition->entry;
  }
  // A module the loader mapped for the program cannot refuse to be there: the entry
  // procedure's answer changes nothing.
  if (entry) entry(handle, "");
  return handle;
}

void UnregisterModule(const ModuleDefinition* definition) {
  if (!definition) return;
  ModuleTable& table = ModuleTable::instance();
  ModuleExitProc exit = nullptr;
  {
    std::lock_guard lock(table.mutex());
    ModuleRecord* r = table.by_definition(definition);
    if (!r) return;
    if (r->started && !r->stopped) exit = module::exit_procedure(*r);
    table.erase(r->serial);
  }
  if (exit) exit(WEP_SYSTEM_EXIT);
}

HINSTANCE ModuleInstance(const ModuleDefinition* definition) {
  ModuleTable& table = ModuleTable::instance();
  std::lock_guard lock(table.mutex());
  ModuleRecord* r = table.by_definition(definition);
  return (r && r->active()) ? r->handle : 0;
}

}  // namespace platform
