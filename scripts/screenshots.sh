#!/usr/bin/env bash
# Regenerates the screenshots of the library's and the notifier's windows: the client areas
# (offscreen) into BUILD/screenshots/, and the whole windows with frame and caption (Xvfb with
# openbox, at scale 1 and 2) into BUILD/screenshots/whole/scale1 and scale2.
# Usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build"
export QT_QPA_PLATFORM=offscreen
"$build/bin/ulmex_qt_tests"
"$build/bin/vantrel_qt_tests"
"$build/bin/vantrel_send_letter_qt_tests"
"$build/bin/screenshots_tests"
echo "screenshots: $build/screenshots and $build/screenshots/whole"
