#!/usr/bin/env bash
# The main job on a sample post office, with an already built tree: scripts/run-demo.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: run-demo.sh BUILD_DIR}
bin="$build/bin"
work=$(mktemp -d "${TMPDIR:-/tmp}/ulmex-demo.XXXXXX")
echo "demo: machine roots and post office under $work"
export ULMEX_ROOT="$work/ws1"
mkdir -p "$ULMEX_ROOT"
if [ -x "$bin/platform-tour" ]; then
  "$bin/platform-tour"
else
  echo "demo: the platform layer is built in $bin; the mail tools arrive with later work."
fi
