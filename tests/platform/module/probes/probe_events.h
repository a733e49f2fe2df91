// The probe modules report their entry and exit procedures by appending lines to the file
// named by MODULE_PROBE_EVENTS, so a test sees them even after the module is unloaded.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void probe_event(const char* module, const char* what, long value) {
  const char* path = std::getenv("MODULE_PROBE_EVENTS");
  if (!path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %s %ld\n", module, what, value);
    std::fclose(f);
  }
}
