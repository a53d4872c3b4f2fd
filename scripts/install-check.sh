#!/usr/bin/env bash
# Installs a build (default build/) into a temporary prefix and uses the installation from
# outside, as another project would:
#   - the installed programs find their catalogues and emulator in the prefix, and a copy of the
#     source tree's example cell (its catalogue folder not there) falls back to them;
#   - examples/embed is configured with find_package(QuvDiag), built and run offscreen;
#   - examples/embed/core.cpp is built with pkg-config against the core alone and run.
# The temporary prefix is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="$(mktemp -d "${TMPDIR:-/tmp}/quvdiag-install-XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
export QT_QPA_PLATFORM=offscreen
unset QUVDIAG_CONFIG

step() { printf -- '--- %s\n' "$1"; }
fail() { echo "install-check: $1" >&2; exit 1; }

# A build for the prefix /usr (or /opt/...) installs its default settings to /etc (/etc/opt/...)
# itself, outside any prefix given here: such a build is the packages' (scripts/package-check.sh),
# not this check's.
configured="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
case "$configured" in
  /usr | /opt/*) fail "$build is configured for the prefix $configured, whose settings lie outside it; use a build for another prefix" ;;
esac

step "install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
cell="$prefix/share/quvdiag/examples/cell/quvdiag.conf"

step "the installed CLI finds its own files"
platform="$("$prefix/bin/quvdiag-cli" platform)"
echo "$platform"
grep -qF "\"catalogues\":\"$prefix/share/quvdiag/lang\"" <<<"$platform" || fail "catalogues not the installation's"
grep -qF "\"driver\":\"$prefix/lib/quvdiag/libquvfunc-emu.so\"" <<<"$platform" || fail "driver not the installation's"
grep -qF "\"settings\":\"$prefix/etc/quvdiag/quvdiag.conf\"" <<<"$platform" || fail "settings not the installation's"
"$prefix/bin/quvdiag-cli" --config "$cell" poll --sim --count 1 >/dev/null

step "a copy of the source tree's cell falls back to the installation's catalogues"
# Its Catalogues=../../data/lang then names $work/data/lang, which is not there.
mkdir -p "$work/copy" && cp -R examples/cell "$work/copy/cell"
"$prefix/bin/quvdiag-cli" --config "$work/copy/cell/quvdiag.conf" text QuvDiagDrives >"$work/text.out" 2>"$work/text.err"
cat "$work/text.out" "$work/text.err"
grep -q "Drives" "$work/text.out" || fail "no text from the installation's catalogues"
grep -qF "using $prefix/share/quvdiag/lang" "$work/text.err" || fail "no warning naming the fallback"

step "the installed host starts on the installed cell"
"$prefix/bin/quvdiag-host" --config "$cell" --sim --snapshot "$work/host.png" 2>"$work/host.err" || { cat "$work/host.err"; fail "host"; }
[ -s "$work/host.png" ] || fail "no snapshot"

step "find_package(QuvDiag): examples/embed"
cmake -S examples/embed -B "$work/embed" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/embed-configure.log" \
  || { cat "$work/embed-configure.log"; fail "configure examples/embed"; }
cmake --build "$work/embed"
# With shared libraries (the default), the program runs on the installed ones.
if [ -n "$(find "$prefix" -name 'libquvdiag.so.*' -print -quit)" ]; then
  ldd "$work/embed/quvdiag-embed" | grep -F "$prefix/" | grep -q libquvdiag || fail "embed does not use the installed libraries"
fi
"$work/embed/quvdiag-embed" "$cell"

step "pkg-config: a program against the core"
export PKG_CONFIG_PATH="$(dirname "$(find "$prefix" -name quvdiag.pc -print -quit)")"
libdir="$(pkg-config --variable=libdir quvdiag)"
# shellcheck disable=SC2046
c++ -std=c++20 examples/embed/core.cpp $(pkg-config --cflags --libs quvdiag) -Wl,-rpath,"$libdir" -o "$work/core"
"$work/core" "$cell"

step "install check passed"
