/*
 * Stores the host data given to SetDiagHost; the getters read it, falling back to an empty path.
 */
#include "ulmex/diag/diag_host.h"

namespace {

DiagHost g_host;

}  // namespace

void SetDiagHost(const DiagHost& host) { g_host = host; }

platform::HINSTANCE DiagModule() { return g_host.module; }

const char* DiagIniPath() {
  const char* path = g_host.ini_path ? g_host.ini_path() : nullptr;
  return path ? path : "";
}
