#!/usr/bin/env bash
# Installs a build (default build/) into a temporary prefix and uses the installation from
# outside, as another project would:
#   - every file the install wrote lies inside the prefix, and the files that name installed
#     paths (the systemd unit, quvdiag.pc) name the prefix's;
#   - the installed programs find their catalogues and emulator in the prefix, and a copy of the
#     source tree's example cell (its catalogue folder not there) falls back to them;
#   - the installed CLI polls the installed driver emulator through every driver channel
#     (direct, worker, isolated), and fails with its reason once the isolated channel's helper
#     is taken away;
#   - examples/embed is configured with find_package(QuvDiag), built and run offscreen;
#   - examples/consumer (the compiler's default standard, Qt's keywords) likewise;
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

step "every installed path lies inside the prefix"
# The manifest lists every file the install wrote.
[ -s "$build/install_manifest.txt" ] || fail "no install manifest"
outside="$(grep -v -F "$prefix/" "$build/install_manifest.txt" || true)"
[ -z "$outside" ] || fail "installed outside $prefix:"$'\n'"$outside"
echo "$(wc -l <"$build/install_manifest.txt") paths, all below $prefix"
for service in publish historian; do
  unit="$prefix/lib/systemd/system/quvdiag-$service.service"
  if [ -e "$unit" ]; then
    grep -qxF "ExecStart=$prefix/bin/quvdiag-cli --config $prefix/etc/quvdiag/quvdiag.conf $service" "$unit" \
      || fail "the $service unit does not start the installed program: $(grep '^ExecStart=' "$unit")"
  fi
done
pc="$(find "$prefix" -name quvdiag.pc -print -quit)"
grep -qxF "prefix=$prefix" "$pc" || fail "quvdiag.pc does not name the prefix: $(grep '^prefix=' "$pc")"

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

step "the installed CLI polls the installed driver emulator through every channel; without its helper, isolated fails"
scripts/channel-check.sh "$prefix/bin/quvdiag-cli" "$prefix/lib/quvdiag/quvdiag-driverhost" "$work/channels"

step "the installed host starts on the installed cell"
"$prefix/bin/quvdiag-host" --config "$cell" --sim --snapshot "$work/host.png" 2>"$work/host.err" || { cat "$work/host.err"; fail "host"; }
[ -s "$work/host.png" ] || fail "no snapshot"

step "the installed host loads its MQTT side for --publish"
# A broker where none listens: the module is loaded and its publisher tries, without publishing
# anywhere.
mqtt_cell="$work/mqtt-cell/quvdiag.conf"
mkdir -p "$work/mqtt-cell" && cp -R "$prefix/share/quvdiag/examples/cell/." "$work/mqtt-cell/"
printf '[Platform]\nRegistry=registry.reg\nDriveC=c\nLanguage=en\n[MQTT]\nHost=127.0.0.1\nPort=1\n' >"$mqtt_cell"
for module in mqtt historian; do
  [ -e "$prefix/lib/quvdiag/quvdiag-host-$module.so" ] || fail "the host's $module module is not installed"
done
"$prefix/bin/quvdiag-host" --config "$mqtt_cell" --sim --publish --snapshot "$work/publish.png" 2>"$work/publish.err" \
  || { cat "$work/publish.err"; fail "host --publish"; }
grep -q "cannot reach the MQTT broker 127.0.0.1:1" "$work/publish.err" || { cat "$work/publish.err"; fail "the MQTT side did not run"; }

step "find_package(QuvDiag): examples/embed"
cmake -S examples/embed -B "$work/embed" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/embed-configure.log" \
  || { cat "$work/embed-configure.log"; fail "configure examples/embed"; }
cmake --build "$work/embed"
# With shared libraries (the default), the program runs on the installed ones.
if [ -n "$(find "$prefix" -name 'libquvdiag.so.*' -print -quit)" ]; then
  ldd "$work/embed/quvdiag-embed" | grep -F "$prefix/" | grep -q libquvdiag || fail "embed does not use the installed libraries"
fi
"$work/embed/quvdiag-embed" "$cell"

step "find_package(QuvDiag): examples/consumer at the compiler's default standard, with Qt's keywords"
cmake -S examples/consumer -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/consumer-configure.log" \
  || { cat "$work/consumer-configure.log"; fail "configure examples/consumer"; }
cmake --build "$work/consumer"
"$work/consumer/quvdiag-consumer" "$cell"

step "pkg-config: a program against the core"
export PKG_CONFIG_PATH="$(dirname "$(find "$prefix" -name quvdiag.pc -print -quit)")"
libdir="$(pkg-config --variable=libdir quvdiag)"
flags="$(pkg-config --cflags --libs quvdiag)"
echo "$flags"
case "$flags" in *"/../"* | *"/./"*) fail "pkg-config gives paths that are not normalised: $flags" ;; esac
# shellcheck disable=SC2046
c++ -std=c++20 examples/embed/core.cpp $(pkg-config --cflags --libs quvdiag) -Wl,-rpath,"$libdir" -o "$work/core"
"$work/core" "$cell"

step "install check passed"
