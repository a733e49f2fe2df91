#!/usr/bin/env bash
# Usage: install_test.sh BUILD_DIR [FLAGS...]
# Installs the built tree under a scratch prefix and checks that its programs and shared
# objects find each other there (RUNPATH relative to themselves, never the build directory) and
# that the library exports its API alone (nm -D against the names its installed headers declare);
# builds a C client against it through pkg-config and through the CMake package (FLAGS go to
# the client's compiler and linker); makes the Debian package, checks it with lintian, unpacks
# it into a scratch root and runs `ulmex --version` and the demo from there.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
flags=("$@")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/ulmex-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(PKG_CONFIG_PATH= pkg-config --variable=libdir "$(find "$prefix" -name ulmex.pc)")
for object in "$prefix"/bin/ulmex "$prefix"/bin/ulmex-po "$prefix"/bin/vantrel "$libdir"/*.so; do
  dynamic=$(readelf -d "$object")
  runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<<"$dynamic")
  [[ $runpath == '$ORIGIN'* ]] || fail "$object has RUNPATH '$runpath'"
  [[ $dynamic != *"(RPATH)"* && $dynamic != *"$build"* ]] || fail "$object names the build directory or an RPATH"
done
# The installed library exports the API its installed headers declare (the ULMEX_API functions
# and the dialog procedures) and nothing else; a sanitizer's instrumentation names aside.
api_names() {
  sed -n -e 's/ULMEX_PT([A-Za-z]*)//g' \
         -e 's/^ULMEX_API[^(]*[^A-Za-z0-9_(]\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' \
         -e 's/^ULMEX_DLGPROC(\([A-Za-z_][A-Za-z0-9_]*\));.*/\1/p' "$@" | sort -u
}
declared=$(api_names "$prefix"/include/ulmex/*.h)
[[ -n $declared ]] || fail "no ULMEX_API declaration found in $prefix/include/ulmex"
exported=$(nm -D --defined-only "$libdir/libulmex.so" | awk '{print $NF}' |
           { grep -Ev '^__(asan|ubsan|sanitizer|odr_asan)' || true; } | sort -u)
[[ $exported == "$declared" ]] ||
  fail "libulmex.so exports other names than its headers declare (< declared, > exported):"$'\n'"$(diff <(echo "$declared") <(echo "$exported"))"
[[ -f $prefix/bin/vantrel.help/index.html ]] || fail "the notifier's help is not found beside it"
for file in share/man/man1/ulmex.1.gz share/man/man1/ulmex-po.1.gz share/man/man1/vantrel.1.gz \
            share/bash-completion/completions/ulmex share/bash-completion/completions/ulmex-po \
            share/doc/ulmex/copyright share/doc/ulmex/changelog.gz; do
  [[ -f $prefix/$file ]] || fail "$file is not installed"
done

# The installed completions answer (bash-completion's helpers stood in for).
completes() {  # completes PROGRAM WORD... -- EXPECTED: the last word is being completed
  local program=$1 expected=${*: -1}
  shift
  local line=("${@:1:$#-2}")
  bash -c '
    _init_completion() { words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; cur=${words[cword]}; prev=${words[cword-1]}; }
    _filedir() { :; }
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    "$(complete -p "$1" | sed "s/.*-F \([^ ]*\) .*/\1/")"
    echo "${COMPREPLY[*]}"' _ "$prefix/share/bash-completion/completions/$program" "$program" "${line[@]}"
}
check_completion() {
  local got
  got=$(completes "$@")
  [[ $got == "${*: -1}" ]] || fail "completion of '${*:1:$#-2}' gave '$got', not '${*: -1}'"
}
check_completion ulmex-po user a -- add
check_completion ulmex-po user add /srv/post ivanov --cl -- --clear-password
check_completion ulmex-po ch -- check
check_completion ulmex list --box lo -- "local local-in local-out local-broadcast"
check_completion ulmex rec -- receive
check_completion ulmex show 1 --s -- --save
check_completion ulmex receive --all --into /tmp/in --r -- --raw

# The client through pkg-config, then through the CMake package.
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name ulmex.pc)")
# shellcheck disable=SC2046
cc "${flags[@]}" -o "$work/client-pc" "$here/client/client.c" $(pkg-config --cflags --libs ulmex)
"$work/client-pc" >/dev/null || fail "the pkg-config client does not run"
cmake -S "$here/client" -B "$work/client-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="${flags[*]}" -DCMAKE_EXE_LINKER_FLAGS="${flags[*]}" >/dev/null
cmake --build "$work/client-cmake" >/dev/null
"$work/client-cmake/client" >/dev/null || fail "the CMake client does not run"

# The Debian package in a scratch root (with a blank in its path).
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed:"$'\n'"$(cat "$work/cpack.log")"
debs=("$work"/package/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no package"
# Debian's package check: no errors (warnings are printed, not failed on).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh lists it)"
lintian --fail-on error "${debs[0]}" >"$work/lintian.log" 2>&1 ||
  fail "lintian found errors in the package:"$'\n'"$(cat "$work/lintian.log")"
root="$work/scratch root"
dpkg-deb -x "${debs[0]}" "$root"
version=$("$root/usr/bin/ulmex" --version)
[[ $version =~ ^ulmex\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "ulmex --version printed '$version'"
demo=$("$root/usr/share/ulmex/run-demo.sh" "$root/usr" --quick 2>&1) || fail "the demo failed:"$'\n'"$demo"
for expected in "IVANOV.AAA: delivered into the box" "vantrel: 1 envelope(s) waiting for IVANOV.AAA" \
                "1 record, 5 boxes with 3 entries, 0 stored files: clean" "demo: done"; do
  [[ $demo == *"$expected"* ]] || fail "the demo did not print '$expected':"$'\n'"$demo"
done
echo "install_test: installed tree, clients and package all right ($version)"
