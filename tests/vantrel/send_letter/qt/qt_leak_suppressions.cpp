// This program's child processes run the Qt backend: Qt's own leaks are not ours.
#include "fixtures/qt_leak_suppressions.h"

extern "C" const char* __lsan_default_suppressions() { return qt_test::kQtLeakSuppressions; }
