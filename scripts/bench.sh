#!/usr/bin/env bash
# Builds the benchmarks in release mode (build-release/), runs every benchmark program once, and
# the external anchors (cat, cp, zip, unzip on one file), and prints the rows of bench/table.tsv:
# each work's time as a ratio to its anchor measured in the same run, beside the goal.
#
#   scripts/bench.sh [--min-time SECONDS] [--only REGEX]
#
# --min-time  how long each benchmark runs at least (default 0.5)
# --only      run only the benchmark programs whose name matches (default: all)
#
# bench/table.tsv, one row a line, tab-separated: work, benchmark, anchor, goal. A benchmark or
# anchor is PROGRAM:NAME (a benchmark of a program in bench/, as --benchmark_list_tests names
# it; with "@cpu" appended, its CPU time instead of its real time, with "@user_ns" its counter of
# that name, in nanoseconds) or cmd:cat, cmd:cp, cmd:zip,
# cmd:unzip (the command on a 64 MiB file, best of three), or cmd:list-json, cmd:list,
# cmd:whoami-cat (`ulmex list --json` and `ulmex list` of a box of 10,000 envelopes against a
# MAIL.BOX of 100,000 records, and `ulmex whoami` followed by `cat` of both files; best of
# three), cmd:notifier-first-poll (the notifier started headless on that workstation, to its
# first report of the box: scripts/bench-first-poll.py), cmd:list-20k, cmd:list-json-20k
# (the CPU time of `ulmex list` and `ulmex list --json` of the box twice over), or cmd:send-few-stored,
# cmd:send-100k-stored (the CPU time of `ulmex send` of one short letter while MAILFIL holds a
# few stored files, and 100,000; best of three), cmd:send-empty-sent-box, cmd:send-50k-sent-items
# (the same while the sender's box holds almost no sent items, and 50,000), or
# cmd:local-folder-5-sends@bytes, cmd:local-folder-5-sends-keep-copy@bytes, cmd:one-mb-file@bytes
# (the size of the sender's local mail folder after 5 sends of a 1 MB file, by default and with
# --keep-copy, and of the file; a key ending in "@bytes" is a size, not a time), or cmd:compact-1m,
# cmd:cat-1m (`ulmex-po compact`
# of a MAIL.BOX of 1,000,000 records, half of them of finished letters, and `cat` of its mailbox
# files; best of three). After the table: the fsync/fdatasync calls of one `ulmex receive` of a
# letter with a file (strace -c -f, when strace is installed).
# Lines starting with "#" are comments. Results stay in build-release/bench-results/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-release
results=$build/bench-results
min_time=0.5
only=.
while (($#)); do
  case $1 in
    --min-time) min_time=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    -h | --help) sed -n '2,15p' "$0" | cut -c3-; exit 0 ;;
    *) echo "bench.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Release at -O2: GCC 12 reports false -Wrestrict errors in std::string at -O3.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" "${launcher[@]}" >/dev/null
mapfile -t programs < <(ninja -C "$build" -t targets all | sed -n 's/^\([a-z0-9_]*_bench\): .*/\1/p' | grep -v '^cmake_' | sort -u |
                          grep -E -- "$only" || true)
if ((${#programs[@]} == 0)); then
  echo "bench.sh: no benchmark program matches '$only' (is Google Benchmark installed?)" >&2
  exit 1
fi
if ! ninja -C "$build" "${programs[@]}" ulmex_cli ulmex_po vantrel >"$build/bench-build.log" 2>&1; then
  tail -n 40 "$build/bench-build.log" >&2
  echo "bench.sh: the build failed (see $build/bench-build.log)" >&2
  exit 1
fi

rm -rf "$results"
mkdir -p "$results"
failed=0
for program in "${programs[@]}"; do
  echo "running $program" >&2
  if ! "$build/bin/$program" --benchmark_min_time="$min_time" --benchmark_out="$results/$program.json" \
      --benchmark_out_format=json >"$results/$program.out" 2>"$results/$program.err"; then
    echo "bench.sh: $program failed (see $results/$program.err)" >&2
    failed=1
  fi
done

# The external anchors, in nanoseconds: the best of three runs.
data=$results/anchor-data
mkdir -p "$data"
head -c $((64 << 20)) /dev/urandom >"$data/file.bin"
best_of_three() {
  local best=
  for _ in 1 2 3; do
    [[ -n ${prepare:-} ]] && eval "$prepare"
    local start end
    start=$(date +%s%N)
    eval "$1" >/dev/null 2>&1
    end=$(date +%s%N)
    if [[ -z $best ]] || ((end - start < best)); then best=$((end - start)); fi
  done
  echo "$best"
}
# The CPU time (user and system, in nanoseconds) of a command: the best of three runs.
cpu_best_of_three() {
  python3 -c 'import resource, subprocess, sys
best = None
for _ in range(3):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(sys.argv[1], shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    best = cpu if best is None else min(best, cpu)
print(int(best * 1e9))' "$1"
}
{
  prepare='' && echo -e "cmd:cat\t$(best_of_three "cat '$data/file.bin'")"
  prepare="rm -f '$data/copy.bin'" && echo -e "cmd:cp\t$(best_of_three "cp '$data/file.bin' '$data/copy.bin'")"
  if command -v zip >/dev/null && command -v unzip >/dev/null; then
    prepare="rm -f '$data/file.zip'" && echo -e "cmd:zip\t$(best_of_three "zip -q -j '$data/file.zip' '$data/file.bin'")"
    prepare="rm -rf '$data/out'" && echo -e "cmd:unzip\t$(best_of_three "unzip -q '$data/file.zip' -d '$data/out'")"
  fi
  # The client on a post office made by ulmex-po, its box and MAIL.BOX those of the listing
  # benchmark (10,000 envelopes against 100,000 records).
  if [[ -x $build/bin/envelope_listing_bench ]]; then
    office=$data/office
    export ULMEX_ROOT=$office/ws ULMEX_UI=headless
    "$build/bin/ulmex-po" init "$office/post" --node AAA >/dev/null
    "$build/bin/ulmex-po" user add "$office/post" ivanov >/dev/null <<<"secret"
    "$build/bin/ulmex-po" workstation --user ivanov --password secret --post-office "$office/post" \
      --local "$office/local" >/dev/null
    kept=$(ENVELOPE_TEST_KEEP=1 "$build/bin/envelope_listing_bench" --benchmark_filter=ReadBothFilesWhole \
             --benchmark_min_time=0.01 | sed -n 's/^files in //p')
    cp "$kept/MAIL.BOX" "$kept/IVANOV.BOX" "$office/post/MAIL/"
    rm -rf "$(dirname "$kept")"
    prepare='' && echo -e "cmd:list-json\t$(best_of_three "'$build/bin/ulmex' list --json")"
    prepare='' && echo -e "cmd:whoami-cat\t$(best_of_three "'$build/bin/ulmex' whoami; cat '$office/post/MAIL/MAIL.BOX' '$office/post/MAIL/IVANOV.BOX'")"
    prepare='' && echo -e "cmd:list\t$(best_of_three "'$build/bin/ulmex' list")"
    if [[ -x $build/bin/vantrel ]]; then
      echo -e "cmd:notifier-first-poll\t$(scripts/bench-first-poll.py "$build/bin/vantrel")"
    fi
    # The same box twice over: 20,000 envelopes.
    cp "$office/post/MAIL/IVANOV.BOX" "$data/box-10k"
    cat "$data/box-10k" "$data/box-10k" >"$office/post/MAIL/IVANOV.BOX"
    echo -e "cmd:list-20k\t$(cpu_best_of_three "'$build/bin/ulmex' list")"
    echo -e "cmd:list-json-20k\t$(cpu_best_of_three "'$build/bin/ulmex' list --json")"
    cp "$data/box-10k" "$office/post/MAIL/IVANOV.BOX"
    # A send as its own process, before and after MAILFIL holds 100,000 stored files.
    "$build/bin/ulmex-po" user add "$office/post" petrov >/dev/null <<<"secret"
    send="'$build/bin/ulmex' send --to PETROV.AAA --subject S --text T"
    echo -e "cmd:send-few-stored\t$(cpu_best_of_three "$send")"
    python3 -c 'import os, sys
for i in range(100000): os.close(os.open(f"{sys.argv[1]}/m9{i:05d}.fil", os.O_CREAT | os.O_WRONLY, 0o644))' \
      "$office/post/MAIL/MAILFIL"
    echo -e "cmd:send-100k-stored\t$(cpu_best_of_three "$send")"
    # A sender of its own: a send while its box holds (almost) no sent items, and 50,000.
    "$build/bin/ulmex-po" user add "$office/post" sidorov >/dev/null <<<"secret"
    export ULMEX_ROOT=$office/ws-sender
    "$build/bin/ulmex-po" workstation --user sidorov --password secret --post-office "$office/post" \
      --local "$office/local-sender" >/dev/null
    echo -e "cmd:send-empty-sent-box\t$(cpu_best_of_three "$send")"
    python3 -c 'import sys
box = sys.argv[1]
entry = open(box, "rb").read()[-13:]
open(box, "wb").write(entry * 50000)' "$office/post/MAIL/SIDOROV.BOX"
    echo -e "cmd:send-50k-sent-items\t$(cpu_best_of_three "$send")"
    # The sender's local mail folder after 5 sends of a 1 MB file, by default and with
    # --keep-copy (a workstation each), beside the file itself.
    head -c 1000000 /dev/urandom >"$data/one-mb.bin"
    echo -e "cmd:one-mb-file@bytes\t1000000"
    for keep in "" --keep-copy; do
      export ULMEX_ROOT=$office/ws-files$keep
      "$build/bin/ulmex-po" workstation --user sidorov --password secret --post-office "$office/post" \
        --local "$office/local-files$keep" >/dev/null
      for _ in 1 2 3 4 5; do
        "$build/bin/ulmex" send --to PETROV.AAA --subject F $keep "$data/one-mb.bin" >/dev/null
      done
      echo -e "cmd:local-folder-5-sends${keep:+-keep-copy}@bytes\t$(du -sb "$office/local-files$keep" | cut -f1)"
    done
    unset ULMEX_ROOT ULMEX_UI
  fi
  # ulmex-po compact of a MAIL.BOX of 1,000,000 records, every other one of a finished letter,
  # against cat of the same mailbox files.
  compact=$data/compact
  export ULMEX_ROOT=$compact/ws
  "$build/bin/ulmex-po" init "$compact/po" --node AAA >/dev/null
  mkdir -p "$compact/saved"
  python3 "$root/scripts/bench_mailbox.py" "$compact/saved" 1000000
  prepare="cp '$compact/saved/'*.BOX '$compact/po/MAIL/'" &&
    echo -e "cmd:compact-1m\t$(best_of_three "'$build/bin/ulmex-po' compact '$compact/po'")"
  prepare='' && echo -e "cmd:cat-1m\t$(best_of_three "cat '$compact/saved/'*.BOX")"
  unset ULMEX_ROOT
} >"$results/anchors.tsv"

# Durability: the fsync and fdatasync calls of one receive of a letter with a file.
if command -v strace >/dev/null; then
  office=$data/durable
  export ULMEX_ROOT=$office/ws1 ULMEX_UI=headless
  "$build/bin/ulmex-po" init "$office/post" --node AAA >/dev/null
  for user in ivanov petrov; do "$build/bin/ulmex-po" user add "$office/post" $user >/dev/null <<<"secret"; done
  "$build/bin/ulmex-po" workstation --user ivanov --password secret --post-office "$office/post" \
    --local "$office/local1" >/dev/null
  ULMEX_ROOT=$office/ws2 "$build/bin/ulmex-po" workstation --user petrov --password secret \
    --post-office "$office/post" --local "$office/local2" >/dev/null
  head -c 100000 /dev/urandom >"$office/file.bin"
  "$build/bin/ulmex" send --to PETROV.AAA --subject S --text T "$office/file.bin" >/dev/null 2>&1
  ULMEX_ROOT=$office/ws2 strace -f -c -e trace=fsync,fdatasync -o "$results/receive-syncs.txt" \
    "$build/bin/ulmex" receive --all --into "$office/in" >/dev/null 2>&1 || true
  unset ULMEX_ROOT ULMEX_UI
fi
rm -rf "$data"

python3 - "$results" "$root/bench/table.tsv" <<'PY'
import json, os, sys

results, table = sys.argv[1], sys.argv[2]
scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
times = {}
for name in os.listdir(results):
    if name.endswith(".json"):
        with open(os.path.join(results, name)) as f:
            try:
                runs = json.load(f).get("benchmarks", [])
            except json.JSONDecodeError:
                continue
        for run in runs:
            if run.get("run_type", "iteration") == "iteration" and "real_time" in run:
                key = name[:-5] + ":" + run["name"]
                unit = scale[run.get("time_unit", "ns")]
                times[key] = run["real_time"] * unit
                times[key + "@cpu"] = run.get("cpu_time", 0) * unit
                if "user_ns" in run:
                    times[key + "@user_ns"] = run["user_ns"]
with open(os.path.join(results, "anchors.tsv")) as f:
    for line in f:
        key, _, ns = line.rstrip("\n").partition("\t")
        if ns:
            times[key] = float(ns)

def shown(ns, key=""):
    if key.endswith("@bytes"):
        for unit, size in (("MB", 1e6), ("KB", 1e3)):
            if ns >= size:
                return f"{ns / size:.3g} {unit}"
        return f"{ns:.0f} bytes"
    for unit, size in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= size:
            return f"{ns / size:.3g} {unit}"
    return f"{ns:.3g} ns"

print("| work | time | anchor | anchor time | ratio | goal |")
print("|---|---|---|---|---|---|")
with open(table) as f:
    for line in f:
        if not line.strip() or line.startswith("#"):
            continue
        work, bench, anchor, goal = (line.rstrip("\n").split("\t") + [""] * 4)[:4]
        t, a = times.get(bench), times.get(anchor)
        ratio = f"{t / a:.2f}×" if t and a else "—"
        print(f"| {work} | {shown(t, bench) if t else 'not run'} | `{anchor}` | {shown(a, anchor) if a else 'not run'} | {ratio} | {goal} |")
syncs = os.path.join(results, "receive-syncs.txt")
if os.path.exists(syncs):
    calls = {}
    with open(syncs) as f:
        for line in f:
            fields = line.split()
            if fields and fields[-1] in ("fsync", "fdatasync"):
                calls[fields[-1]] = int(fields[3])
    print()
    print(f"fsync and fdatasync calls of one receive of a letter with a file: {sum(calls.values())} "
          f"({calls.get('fdatasync', 0)} fdatasync, {calls.get('fsync', 0)} fsync)")
PY
exit "$failed"
