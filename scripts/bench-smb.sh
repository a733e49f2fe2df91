#!/usr/bin/env bash
# SMB requests and times of the client on a post office on a Samba share (run as root, with the
# samba and smbclient packages). Starts smbd on 127.0.0.1 at a free port with its configuration,
# state and share in a temporary directory (stopped by its pid at the end), builds a post office
# whose PETROV.BOX holds ENVELOPES envelopes (default 1000; sent locally into the share's
# directory, which is quick), and then, through smb:// drives:
#   - the SMB2 requests the server answered (its profile counters) for `ulmex list` of the box,
#     a send of a letter with one file, and a receive of one envelope;
#   - the time of `ulmex list` against `smbclient -c 'get MAIL.BOX; get PETROV.BOX'` of the same
#     files (best of three each), and the requests of that download.
# Usage: scripts/bench-smb.sh [ENVELOPES]; BUILD_DIR chooses the build directory (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
envelopes=${1:-1000}
[[ $envelopes =~ ^[0-9]+$ ]] || { echo "usage: $0 [ENVELOPES]" >&2; exit 2; }
[[ $(id -u) == 0 && -x /usr/sbin/smbd ]] || { echo "bench-smb.sh: needs root and /usr/sbin/smbd" >&2; exit 1; }
command -v smbclient >/dev/null || { echo "bench-smb.sh: needs smbclient" >&2; exit 1; }
cmake --build "$build" --target ulmex_cli ulmex_po >/dev/null

dir=$(mktemp -d /tmp/ulmex-bench-smb.XXXXXX)
smbd_pid=
cleanup() {
  if [[ -n $smbd_pid ]]; then
    for child in $(pgrep -P "$smbd_pid" || true); do kill -9 "$child" 2>/dev/null || true; done
    kill -9 "$smbd_pid" 2>/dev/null || true
    wait "$smbd_pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$dir"/{private,lock,state,cache,pid,ncalrpc,share}
chmod 777 "$dir/share"
cat >"$dir/smb.conf" <<CONF
[global]
  server role = standalone server
  interfaces = 127.0.0.1
  bind interfaces only = yes
  smb ports = $port
  disable netbios = yes
  server services = smb
  private dir = $dir/private
  lock directory = $dir/lock
  state directory = $dir/state
  cache directory = $dir/cache
  pid directory = $dir/pid
  ncalrpc dir = $dir/ncalrpc
  log file = $dir/log.%m
  passdb backend = tdbsam:$dir/private/passdb.tdb
  map to guest = Bad User
  guest account = nobody
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  smbd profiling level = count
[po]
  path = $dir/share
  read only = no
  guest ok = yes
  force user = root
  oplocks = no
  level2 oplocks = no
  smb2 leases = no
  strict sync = yes
CONF
/usr/sbin/smbd --foreground --no-process-group --configfile="$dir/smb.conf" >"$dir/smbd.out" 2>&1 &
smbd_pid=$!
for _ in $(seq 100); do ss -ltn | grep -q "127.0.0.1:$port " && break; sleep 0.1; done

export ULMEX_UI=headless
url=smb://127.0.0.1:$port/po/office
ulmex="$build/bin/ulmex" po="$build/bin/ulmex-po"
# The post office, made and filled through the share's directory on this host.
ULMEX_ROOT=$dir/admin "$po" init "$dir/share/office" --node AAA >/dev/null
for user in ivanov petrov; do ULMEX_ROOT=$dir/admin "$po" user add "$dir/share/office" $user --password pw >/dev/null; done
ULMEX_ROOT=$dir/filler "$po" workstation --user ivanov --password pw --post-office "$dir/share/office" \
  --local "$dir/filler-mail" >/dev/null
for i in $(seq "$envelopes"); do
  ULMEX_ROOT=$dir/filler "$ulmex" send --to PETROV.AAA --subject "Letter $i" --text "text $i" >/dev/null
done
# The workstations that reach it through the server.
ULMEX_ROOT=$dir/ws1 "$po" workstation --user ivanov --password pw --post-office "$url" --local "$dir/mail1" >/dev/null
ULMEX_ROOT=$dir/ws2 "$po" workstation --user petrov --password pw --post-office "$url" --local "$dir/mail2" >/dev/null

requests() {
  smbstatus --profile --configfile="$dir/smb.conf" 2>/dev/null |
    awk '/^smb2_[a-z_]*_count:/ { sub(/_count:/, ""); sub(/^smb2_/, ""); n[$1] = $2; total += $2 }
         END { for (k in n) printf "%s=%d ", k, n[k]; printf "total=%d\n", total }'
}
delta() {  # requests taken by one command: total and the kinds that grew
  local before after
  before=$(requests)
  "$@" >/dev/null
  after=$(requests)
  python3 - "$before" "$after" <<'PY'
import sys
b = dict(x.split("=") for x in sys.argv[1].split())
a = dict(x.split("=") for x in sys.argv[2].split())
grown = {k: int(a[k]) - int(b.get(k, 0)) for k in a if k != "total" and int(a[k]) != int(b.get(k, 0))}
print(int(a["total"]) - int(b["total"]), " ".join(f"{k} {v}" for k, v in sorted(grown.items())))
PY
}
best_of_three() {
  local best=
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    local ms=$(((t1 - t0) / 1000000))
    [[ -z $best || $ms -lt $best ]] && best=$ms
  done
  echo "$best ms"
}
download() {
  smbclient "//127.0.0.1/po" -p "$port" -N -c "get office/MAIL/MAIL.BOX /dev/null; get office/MAIL/PETROV.BOX /dev/null" 2>/dev/null
}
echo "post office: $envelopes envelopes in PETROV.BOX, MAIL.BOX $(stat -c %s "$dir/share/office/MAIL/MAIL.BOX") bytes," \
  "PETROV.BOX $(stat -c %s "$dir/share/office/MAIL/PETROV.BOX") bytes"
echo "requests of ulmex list (the box of $envelopes): $(ULMEX_ROOT=$dir/ws2 delta "$ulmex" list)"
echo "requests of smbclient get MAIL.BOX, PETROV.BOX: $(delta download)"
echo "time of ulmex list:          $(ULMEX_ROOT=$dir/ws2 best_of_three "$ulmex" list)"
echo "time of smbclient get both:  $(best_of_three download)"
echo "quarterly numbers" >"$dir/report.txt"
echo "requests of ulmex send with one file: $(ULMEX_ROOT=$dir/ws1 delta "$ulmex" send --to PETROV.AAA --subject S --text T "$dir/report.txt")"
mkdir -p "$dir/in"
entry=$(ULMEX_ROOT=$dir/ws2 "$ulmex" list | tail -1 | awk '{print $1}')
echo "requests of ulmex receive of one envelope: $(ULMEX_ROOT=$dir/ws2 delta "$ulmex" receive --entry "$entry" --into "$dir/in")"
