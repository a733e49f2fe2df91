// Until the window layer is in the tree the debug window cannot open, so the log is always
// in its "no window" state: every logging call returns at once.
#include "ulmex/diag/debug_log.h"

namespace {
DebugLog g_log;
}

DebugLog& TheDebugLog() { return g_log; }
void ResetDebugLog() { g_log = DebugLog{}; }
void OpenDebugWindow(platform::HWND) {}
void CloseDebugWindow() {}

extern "C" {
void ADDDEBSTR(const char*) {}
void ADDOEMDEBSTR(const char*) {}
void ADDDEBFSTR(const char*, ...) {}
void ADDOEMDEBFSTR(const char*, ...) {}
platform::LRESULT DEBUGWNDPROC(platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM) { return 0; }
}
