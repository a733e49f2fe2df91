// Leaks LeakSanitizer reports that are not ours: fontconfig keeps blocks of its own
// configuration after Qt has finished with it (its stack stops inside fontconfig, which
// has no frame pointers). Everything else a Qt test allocates, Qt's own objects included,
// is checked as everywhere else. A program that runs the Qt backend returns this from
// __lsan_default_suppressions.
#pragma once

namespace qt_test {

inline constexpr const char* kQtLeakSuppressions = "leak:libfontconfig.so\n";

}  // namespace qt_test
