// Leaks LeakSanitizer reports inside Qt's own start-up (fonts, plugins, the offscreen
// platform) are not ours; our objects are checked as everywhere else. A program that runs
// the Qt backend returns this from __lsan_default_suppressions.
#pragma once

namespace qt_test {

inline constexpr const char* kQtLeakSuppressions =
    "leak:libQt6Core\nleak:libQt6Gui\nleak:libQt6Widgets\nleak:libfontconfig\nleak:libQt6Multimedia\n"
    "leak:qoffscreen\nleak:libglib\nleak:libdbus\n";

}  // namespace qt_test
