#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz and runs them.
# Usage: scripts/fuzz.sh [TARGET|all] [SECONDS]   (default: all, 20 seconds each)
# A target that finds a crash, a leak or a failed check leaves the input in
# build-fuzz/crashes/TARGET/ and makes the script fail (after the other targets have run).
# New inputs go to build-fuzz/corpus/TARGET/; the committed seeds in fuzz/corpus/ stay as they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
which=${1:-all}
seconds=${2:-20}

"$root/scripts/setup.sh"
# clang and its runtime libraries (libFuzzer, the sanitizers) from Debian's packages.
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "fuzz: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

targets=()
if [ "$which" = all ]; then
  for src in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
else
  [ -f "$root/fuzz/$which.cpp" ] || { echo "fuzz: no target $which (fuzz/$which.cpp)" >&2; exit 2; }
  targets=("$which")
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# -O1 with line tables only: the usual build for fuzzing, and quick to compile.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DULMEX_FUZZ=ON -DULMEX_WITH_QT=OFF \
  -DULMEX_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  crashes=$build/crashes/$target
  mkdir -p "$corpus" "$crashes"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$crashes/")
  [ -f "$root/fuzz/dict/$target.dict" ] && options+=(-dict="$root/fuzz/dict/$target.dict")
  seeds=()
  [ -d "$root/fuzz/corpus/$target" ] && seeds+=("$root/fuzz/corpus/$target")
  echo "fuzz: $target for ${seconds}s"
  if ! "$build/bin/$target" "${options[@]}" "$corpus" "${seeds[@]}"; then
    failed+=("$target")
    echo "fuzz: $target failed; the input is in $crashes/" >&2
  fi
done
if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} target(s) ran ${seconds}s each without a finding"
