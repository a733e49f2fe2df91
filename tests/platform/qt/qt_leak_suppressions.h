// Leaks LeakSanitizer reports that are not ours: fontconfig keeps blocks of its own
// configuration after Qt has finished with it, and on a real X display (the whole-window
// screenshots under Xvfb) libdbus keeps the connection Qt opened to the session bus; both
// stacks stop inside the library, which has no frame pointers. Everything else a Qt test allocates, Qt's own objects included,
// is checked as everywhere else. A program that runs the Qt backend returns this from
// __lsan_default_suppressions.
#pragma once

namespace qt_test {

inline constexpr const char* kQtLeakSuppressions = "leak:libfontconfig.so\nleak:libdbus-1.so\n";

}  // namespace qt_test
