// Finding one resource of a kind in a module's (converted) table by the name a resource
// function was given.
#pragma once

#include "platform/resources.h"

namespace platform {

template <typename T>
const T* find_resource(const ResourceTable* table, std::vector<T> ResourceTable::*kind, LPCSTR name) {
  if (!table) return nullptr;
  for (const T& r : table->*kind)
    if (r.id.matches(name)) return &r;
  return nullptr;
}

}  // namespace platform
