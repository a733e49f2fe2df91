#!/usr/bin/env bash
# Many workstations at once on one post office, at a larger scale than the suite runs it:
# each round runs WORKSTATIONS processes for SECONDS, then reads every file of the post
# office and prints the figures (letters, kills, lost, duplicated, stranded) and every
# check that failed. The second round kills workstation processes at random.
# Usage: scripts/stress.sh [--smb] [SECONDS] [WORKSTATIONS]   (SECONDS per round; default 60 and 6)
# --smb puts the post office on a share of a Samba server the run starts (as root, with the
# samba package): the server alone keeps the share modes.
# STRESS_SEED=N repeats a run; BUILD_DIR chooses the build directory (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
suite=StressTest
if [[ ${1:-} == --smb ]]; then
  suite=SmbStressTest
  shift
fi
seconds=${1:-60}
workstations=${2:-6}
[[ $seconds =~ ^[0-9]+$ && $workstations =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS] [WORKSTATIONS]" >&2; exit 2; }
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target stress_tests >/dev/null
STRESS_SECONDS=$seconds STRESS_WORKSTATIONS=$workstations "$build/bin/stress_tests" --gtest_filter="$suite.*" --gtest_brief=1
