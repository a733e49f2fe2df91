// Modules' resource tables: registration by instance handle, the one-time conversion of
// their texts from UTF-8 (as written in the sources) to code page 1251, and the lookups by
// name that the resource functions share.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/module.h"
#include "platform/resources.h"
#include "resources/resource_lookup.h"

namespace platform {
namespace {

struct Converted {
  ResourceTable table;
  std::unordered_map<UINT, const std::string*> strings;
};

struct Registry {
  std::mutex mutex;
  std::map<HINSTANCE, const ResourceTable*> sources;
  std::map<const ResourceTable*, std::unique_ptr<Converted>> converted;
};

Registry& registry() {
  static Registry* r = new Registry;  // used by modules until the process ends
  return *r;
}

void convert_menu_items(std::vector<MenuItemResource>& items) {
  for (auto& item : items) {
    item.text = cp1251(item.text);
    convert_menu_items(item.popup);
  }
}

std::unique_ptr<Converted> convert(const ResourceTable& source) {
  auto c = std::make_unique<Converted>();
  c->table = source;
  for (auto& d : c->table.dialogs) {
    d.caption = cp1251(d.caption);
    for (auto& control : d.controls) control.text = cp1251(control.text);
  }
  for (auto& s : c->table.strings) s.text = cp1251(s.text);
  for (auto& m : c->table.menus) convert_menu_items(m.items);
  for (const auto& s : c->table.strings) c->strings.emplace(s.id, &s.text);
  return c;
}

// A table registered here directly comes first; otherwise the module's definition gives it.
// Converted copies are kept by table address: a table is static data of its module, so the
// same address means the same table even after the module was unloaded and loaded again.
Converted* converted_for(HINSTANCE hInstance) {
  Registry& r = registry();
  std::lock_guard l(r.mutex);
  const ResourceTable* source = nullptr;
  if (auto it = r.sources.find(hInstance); it != r.sources.end()) source = it->second;
  if (!source && hInstance) source = GetModuleResources(hInstance);
  if (!source) return nullptr;
  auto& slot = r.converted[source];
  if (!slot) slot = convert(*source);
  return slot.get();
}

bool iequals(const std::string& a, const char* b) {
  return std::strlen(b) == a.size() && strncasecmp(a.c_str(), b, a.size()) == 0;
}

}  // namespace

bool ResourceId::matches(LPCSTR wanted) const {
  if (!wanted) return false;
  if (IS_INTRESOURCE(wanted)) return number != 0 && number == static_cast<WORD>(reinterpret_cast<uintptr_t>(wanted));
  if (wanted[0] == '#') {
    char* end = nullptr;
    unsigned long n = std::strtoul(wanted + 1, &end, 10);
    return end && *end == '\0' && number != 0 && n == number;
  }
  return !name.empty() && iequals(name, wanted);
}

void register_module_resources(HINSTANCE hInstance, const ResourceTable* table) {
  Registry& r = registry();
  std::lock_guard l(r.mutex);
  auto it = r.sources.find(hInstance);
  if (it != r.sources.end()) r.sources.erase(it);
  if (table) r.sources[hInstance] = table;
}

const ResourceTable* module_resources(HINSTANCE hInstance) {
  Converted* c = converted_for(hInstance);
  return c ? &c->table : nullptr;
}

const DialogTemplate* find_dialog_template(HINSTANCE hInstance, LPCSTR name) {
  return find_resource(module_resources(hInstance), &ResourceTable::dialogs, name);
}

std::string load_string(HINSTANCE hInstance, UINT id) {
  Converted* c = converted_for(hInstance);
  if (!c) return {};
  auto it = c->strings.find(id);
  return it == c->strings.end() ? std::string() : *it->second;
}

}  // namespace platform

namespace platform {

int LoadString(HINSTANCE hInstance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::string s = load_string(hInstance, id);
  size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace platform
