#!/usr/bin/env bash
# Compares the ABI of a build's shared libraries with the baseline kept in abi/ (docs/abi.md):
#
#   scripts/abi-check.sh [BUILD_DIR]            check (default build/); fails on a break
#   scripts/abi-check.sh --update [BUILD_DIR]   make the build's ABI the new baseline
#   scripts/abi-check.sh --self-test            break one public symbol on purpose in a scratch
#                                               copy of the tree and check that the check fails
#
# The libraries are installed into a temporary prefix, their ABI dumped from the debug
# information with abi-dumper (only what the installed public headers declare) and compared
# with abi-compliance-checker. A library whose SONAME is the baseline's must stay binary
# compatible with it: anything abi-compliance-checker calls a binary incompatibility fails the
# check. A new SONAME needs a new baseline (--update), which is what changing it means.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$PWD"
mode=check
case "${1:-}" in
  --update) mode=update; shift ;;
  --self-test) mode=self-test; shift ;;
esac
build="${1:-build}"
jobs="${JOBS:-$(nproc)}"
# The SONAMEs follow the project's major version (CMakeLists.txt): a new one is a new baseline.
major="$(sed -n 's/^project(QuvDiag VERSION \([0-9]*\)\..*/\1/p' CMakeLists.txt)"
[ -n "$major" ] || { echo "abi-check: no project version in CMakeLists.txt" >&2; exit 1; }
libraries=("libquvdiag.so.$major" "libquvdiag-widgets.so.$major")
fail() { echo "abi-check: $1" >&2; exit 1; }
for tool in abi-dumper abi-compliance-checker; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"
done
work="$(mktemp -d "${TMPDIR:-/tmp}/quvdiag-abi-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# install BUILD: its libraries and headers in $work/prefix-BUILDNAME.
install_build() {
  local prefix="$work/prefix-$(basename "$1")"
  for component in runtime widgets development; do
    cmake --install "$1" --prefix "$prefix" --component "$component" >/dev/null
  done
}

# dump BUILD NAME [HEADERS]: the ABI of library NAME of BUILD (installed) as the public headers
# (default: the installed ones) declare it, into $work/NAME.BUILDNAME.dump.
dump() {
  local b="$1" name="$2" prefix="$work/prefix-$(basename "$1")"
  local headers="${3:-$prefix/include/quvdiag}" lib
  lib="$(find "$prefix" -name "$name" -print -quit)"
  [ -n "$lib" ] || fail "$b has no $name"
  abi-dumper "$lib" -o "$work/$name.$(basename "$b").dump" -lver "$(basename "$b")" \
    -public-headers "$headers" >"$work/$name.dump.log" 2>&1 || { cat "$work/$name.dump.log"; fail "abi-dumper $name"; }
}

# compare NAME DUMP: the check of one library against its baseline; returns 1 on a break.
compare() {
  local name="$1" current="$2" baseline="abi/$1.dump.xz"
  [ -e "$baseline" ] || fail "no baseline $baseline (scripts/abi-check.sh --update)"
  xz -dc "$baseline" >"$work/$name.baseline.dump"
  local report="$work/report-$name.html" rc=0
  abi-compliance-checker -l "${name%%.so*}" -old "$work/$name.baseline.dump" -new "$current" -binary \
    -report-path "$report" >"$work/$name.acc.log" 2>&1 || rc=$?
  grep -E '^(Binary compatibility|Total binary compatibility problems)' "$work/$name.acc.log" | sed "s/^/$name: /" || true
  case "$rc" in
    0) return 0 ;;
    1) # What broke, from the report's summary lines.
       sed -n 's/<[^>]*>/ /g; /Problems with\|Removed Symbols\|Added Symbols/p' "$report" | tr -s ' ' | head -20 >&2
       return 1 ;;
    *) cat "$work/$name.acc.log" >&2; fail "abi-compliance-checker failed on $name ($rc)" ;;
  esac
}

case "$mode" in
  update)
    install_build "$build"
    mkdir -p abi
    # A new SONAME's baseline replaces the old one's.
    rm -f abi/*.dump.xz
    for name in "${libraries[@]}"; do
      dump "$build" "$name"
      xz -9c "$work/$name.$(basename "$build").dump" >"abi/$name.dump.xz"
      echo "abi/$name.dump.xz: the baseline of $name from $build"
    done
    ;;
  check)
    broken=0
    install_build "$build"
    for name in "${libraries[@]}"; do
      dump "$build" "$name" &
    done
    wait
    for name in "${libraries[@]}"; do
      compare "$name" "$work/$name.$(basename "$build").dump" || { echo "$name: ABI broken without a SONAME change" >&2; broken=1; }
    done
    [ "$broken" -eq 0 ] || fail "the ABI is not the baseline's (docs/abi.md)"
    echo "abi-check: the ABI of ${libraries[*]} keeps the baseline's"
    ;;
  self-test)
    # A copy of the tree with one exported function of the core renamed: its old name, which
    # the public header still declares, is gone from the library, as after a careless edit.
    scratch="$work/tree"
    mkdir -p "$scratch"
    tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$scratch" -xf -
    sed -i 's/^bool readFileQuietly(/bool readFileQuietlyRenamed(/' "$scratch/src/platform/fileio.cpp"
    grep -q '^bool readFileQuietlyRenamed(' "$scratch/src/platform/fileio.cpp" || fail "the scratch copy was not broken"
    cmake -S "$scratch" -B "$work/broken" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
      -DQUVDIAG_BENCH=OFF >"$work/configure.log" || { cat "$work/configure.log"; fail "configure the scratch copy"; }
    cmake --build "$work/broken" -j "$jobs" --target quvdiag_core >"$work/build.log" || { tail -40 "$work/build.log"; fail "build the scratch copy"; }
    # Only the core is built and compared: the break is there. Its headers are the copy's own
    # (the private ones declare nothing the library exports).
    mkdir -p "$work/prefix-broken/lib"
    cp -P "$work/broken/src/"libquvdiag.so* "$work/prefix-broken/lib/"
    dump "$work/broken" "${libraries[0]}" "$scratch/src"
    if compare "${libraries[0]}" "$work/${libraries[0]}.broken.dump"; then
      fail "self-test: a removed public symbol passed the check"
    fi
    echo "abi-check self-test: the deliberately broken symbol fails the check"
    ;;
esac
