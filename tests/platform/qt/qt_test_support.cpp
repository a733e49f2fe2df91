// The test process runs the Qt backend offscreen unless told otherwise (a child process of
// the cross-backend script is started with ULMEX_UI=headless). Set before main, before the
// layer chooses its backend.
#include "fixtures/qt_test_support.h"

#include <cstdlib>

#include "fixtures/qt_leak_suppressions.h"

namespace {
const bool environment_set = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("ULMEX_UI", "qt", 0);
  return true;
}();
}  // namespace

extern "C" const char* __lsan_default_suppressions() { return qt_test::kQtLeakSuppressions; }
