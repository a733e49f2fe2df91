#!/usr/bin/env bash
# The main job on a sample post office, with an already built tree or an installed one:
#   scripts/run-demo.sh BUILD_DIR [--gui | --quick]
#   /usr/share/ulmex/run-demo.sh /usr [--gui | --quick]     (the programs in PREFIX/bin)
#
# Creates a post office of node AAA (connected to BBB, reaching CCC through it) with a few
# users, configures two workstations on this machine (two machine roots), and takes a short
# tour with the mail client, while the notifier Vantrel watches IVANOV's box: a letter arrives
# as it watches. Runs headless and ends on its own; with --gui the notifier shows its window
# (on the desktop's display) and the demo goes on when you close it; with --quick the
# notifier shows its first poll only, instead of waiting for the letter that arrives meanwhile.
set -euo pipefail
build=${1:?usage: run-demo.sh BUILD_DIR|PREFIX [--gui | --quick]}
gui=0 quick=0
case ${2:-} in
  --gui) gui=1 ;;
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: run-demo.sh BUILD_DIR|PREFIX [--gui | --quick]" >&2; exit 2 ;;
esac
bin="$build/bin"
[[ -x $bin/ulmex && -x $bin/ulmex-po ]] || { echo "run-demo.sh: no ulmex and ulmex-po in $bin" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/ulmex-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ULMEX_UI=headless

# Commands are shown as they would be typed: an argument with blanks or other special
# characters in quotes, the passwords masked.
quoted() {
  if [[ $1 =~ ^[][A-Za-z0-9_./:=@,+%^-]+$ ]]; then printf '%s' "$1"
  elif [[ $1 != *[\"\$\`\\]* ]]; then printf '"%s"' "$1"
  else printf '%q' "$1"; fi
}
shown() { local words=() hide=0; for a in "$@"; do
  if ((hide)); then words+=("***"); hide=0; else words+=("$(quoted "$a")"); [[ $a == --password ]] && hide=1; fi
done; echo "${words[*]}"; }
po() { echo "\$ ulmex-po $(shown "$@")"; "$bin/ulmex-po" "$@"; }
# ulmex-po reading the password from standard input.
po_password_in() { local password=$1; shift; echo "\$ echo *** | ulmex-po $(shown "$@")"; "$bin/ulmex-po" "$@" <<<"$password"; }
# A listing that prints nothing is an empty box.
client() {
  local ws=$1; shift
  echo "[$ws] \$ ulmex $(shown "$@")"
  local out
  out=$(ULMEX_ROOT="$work/$ws" "$bin/ulmex" "$@") || { local status=$?; [[ -n $out ]] && echo "$out"; return $status; }
  if [[ -z $out && $1 == list ]]; then echo "(empty)"; elif [[ -n $out ]]; then echo "$out"; fi
}

# The notifier on IVANOV's workstation: it polls every 10-second tick (timerTick=0), lists the
# box and alerts when more envelopes wait than at its poll before; PETROV sends a letter
# while it watches. Headless, its report (VANTREL_REPORT=1) shows what the window would.
watch_with_notifier() {
  local ini="$work/ws-ivanov/c/WINDOWS/vantrel.ini" report="$work/vantrel.out"
  printf '[Vantrel]\r\ntimerTick=0\r\nmessageAlert=%d\r\n' "$gui" >"$ini"
  echo "[ws-ivanov] \$ vantrel   (polling every 10 s)"
  if ((gui)); then
    ULMEX_ROOT="$work/ws-ivanov" ULMEX_UI=qt "$bin/vantrel" 'C:\VANTREL\VANTREL.EXE' &
  else
    mkdir -p "$work/run" && chmod 700 "$work/run"
    XDG_RUNTIME_DIR="$work/run" VANTREL_REPORT=1 ULMEX_ROOT="$work/ws-ivanov" \
      "$bin/vantrel" 'C:\VANTREL\VANTREL.EXE' >"$report" 2>&1 &
  fi
  local pid=$!
  if ((quick)); then
    for _ in $(seq 1 50); do
      grep -q "waiting for IVANOV.AAA" "$report" 2>/dev/null && break
      sleep 0.2
    done
    sleep 0.2
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    sed 's/^/  /' "$report"
    return
  fi
  sleep 3
  echo "Second letter" >"$work/letter2.txt"
  client ws-petrov send --to IVANOV.AAA --subject "Arrived while Vantrel watched" --text-file "$work/letter2.txt"
  if ((gui)); then
    echo "demo: close the Vantrel window to go on"
    wait "$pid" || true
    return
  fi
  for _ in $(seq 1 30); do
    grep -q "Arrived while Vantrel watched" "$report" 2>/dev/null && break
    sleep 1
  done
  sleep 0.5
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sed 's/^/  /' "$report"
}

echo "demo: post office and workstations under $work"
export ULMEX_ROOT="$work/ws-ivanov"
po init "$work/post" --node AAA --connect BBB --remote CCC:BBB
po user add "$work/post" ivanov --password secret
po user add "$work/post" petrov --password tulip --clear-password
po_password_in rose user add "$work/post" sidorov --expires 20301231
po user list "$work/post"
po workstation --user ivanov --password secret --post-office "$work/post" --local "$work/local-ivanov"
ULMEX_ROOT="$work/ws-petrov" po workstation --user petrov --password tulip --post-office "$work/post" \
  --local "$work/local-petrov"

client ws-ivanov whoami
client ws-petrov whoami
client ws-ivanov list
client ws-ivanov list --box broadcast
client ws-petrov list --box local --json
if ULMEX_ROOT="$work/ws-petrov" "$bin/ulmex" send --help >/dev/null 2>&1; then
  echo "Letter text" >"$work/letter.txt"
  client ws-petrov send --to IVANOV.AAA --subject "Hello from the demo" --text-file "$work/letter.txt"
  client ws-ivanov list
  client ws-petrov list --box sent
  watch_with_notifier
  client ws-ivanov list
  if ULMEX_ROOT="$work/ws-ivanov" "$bin/ulmex" receive --help >/dev/null 2>&1; then
    # Each file of the letter is printed with where it now lies ("  NAME  PATH  (NOTE)"); the
    # text travels as QZMAIL.TXT and is kept under the letter's name, which holds blanks.
    received=$(client ws-ivanov receive --all --into "$work/inbox-ivanov")
    echo "$received"
    letter=$(sed -n 's/^  QZMAIL\.TXT  \(.*\)  (.*)$/\1/p' <<<"$received" | head -n 1)
    echo "\$ cat \"$letter\""
    cat "$letter"
    client ws-ivanov list
  fi
fi
po check "$work/post"
echo "demo: done"
