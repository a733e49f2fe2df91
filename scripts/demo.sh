#!/usr/bin/env bash
# Sets the machine up, builds, creates a sample post office and workstations in a
# temporary machine root, and runs the main job on it. Usage: scripts/demo.sh [--gui]
# (--gui shows the notifier in a real window instead of running it headless).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build"
exec "$root/scripts/run-demo.sh" "$build" "$@"
