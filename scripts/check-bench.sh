#!/usr/bin/env bash
# Measures `ulmex-po check` on a large post office: a MAIL.BOX of SIZE MiB of completed
# letters (one recipient each, received), every one with its entry in IVANOV.BOX. Prints the
# time and the largest resident memory of the check (GNU time), which must not grow with the
# size of MAIL.BOX.
#
#   scripts/check-bench.sh [SIZE_MIB] [BUILD_DIR]     (default 2000 MiB, build/)
set -euo pipefail
size_mib=${1:-2000}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ULMEX_ROOT=$work/ws
"$build/bin/ulmex-po" init "$work/po" --node AAA >/dev/null
"$build/bin/ulmex-po" user add "$work/po" ivanov --password pw >/dev/null
python3 - "$work/po/MAIL" "$size_mib" <<'PY'
import struct, sys
mail, size = sys.argv[1], int(sys.argv[2]) << 20
subject = b"Quarterly report of the department, part"
def record(position, n):
    stamp = bytes([1 + n % 28, 1 + n % 12, 126, n % 24, n % 60, (n // 60) % 60])
    head = bytes([6, 13, 6]) + stamp + bytes([7]) + b"PETROV " + bytes([3]) + b"AAA"
    head += struct.pack("<IHHHi", 0, 0, 1, 0, position)
    head += bytes([len(subject)]) + subject + bytes([0])
    return stamp, head + bytes([1]) + b"IVANOV " + b"AAA" + stamp + bytes([7])
with open(mail + "/MAIL.BOX", "wb") as records, open(mail + "/IVANOV.BOX", "wb") as box:
    position, n, chunk, entries = 0, 0, [], []
    while position < size:
        stamp, bytes_ = record(position, n)
        chunk.append(bytes_)
        entries.append(bytes([6, 6]) + stamp + struct.pack("<i", position) + bytes([7]))
        position += len(bytes_)
        n += 1
        if len(chunk) == 100000:
            records.write(b"".join(chunk)); box.write(b"".join(entries)); chunk, entries = [], []
    records.write(b"".join(chunk)); box.write(b"".join(entries))
print(f"MAIL.BOX {position >> 20} MiB, {n} records", file=sys.stderr)
PY
/usr/bin/time -f "check: %e s elapsed, %M KiB largest resident memory" "$build/bin/ulmex-po" check "$work/po"
