#!/usr/bin/env bash
# Builds the Debian packages (CPack, prefix /usr) in build-pkg, checks them with lintian (an
# error fails the check; its whole report is printed), installs them with apt-get, runs the
# packaged programs on the packaged example cell (the host offscreen, --snapshot), polls the
# packaged driver emulator through every driver channel and without the isolated channel's
# helper, builds examples/consumer against the packaged development files, then purges them and
# checks that every file they installed is gone.
#
# Installs and removes packages on this machine: needs root (CI runs it on a fresh Debian 12
# machine). Refuses to run when QuvDiag packages are installed already, so that it never removes
# an installation it did not make.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${PACKAGE_BUILD_DIR:-build-pkg}"
jobs="${JOBS:-$(nproc)}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

step() { printf -- '--- %s\n' "$1"; }
fail() { echo "package-check: $1" >&2; exit 1; }

installed="$(dpkg-query -W -f='${Package} ${Status}\n' 'libquvdiag*' 'quvdiag-*' 2>/dev/null | grep ' installed$' || true)"
[ -z "$installed" ] || fail "QuvDiag packages are installed already:"$'\n'"$installed"

step "build the packages in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DQUVDIAG_BENCH=OFF -DQUVDIAG_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB)
mapfile -t debs < <(find "$build/packages" -maxdepth 1 -name '*.deb' | sort)
[ "${#debs[@]}" -eq 6 ] || fail "expected 6 packages, made ${#debs[@]}"
packages=()
for deb in "${debs[@]}"; do
  name="$(dpkg-deb -f "$deb" Package)"
  packages+=("$name")
  printf '%s: %s\n' "$(basename "$deb")" "$(dpkg-deb -f "$deb" Depends)"
done

step "lintian"
# Warnings and notes are printed; an error fails.
lintian_out="$(lintian --tag-display-limit 0 "${debs[@]}" 2>&1)" || true
printf '%s\n' "$lintian_out"
if grep -q '^E: ' <<<"$lintian_out"; then fail "lintian reports $(grep -c '^E: ' <<<"$lintian_out") errors"; fi
echo "lintian: no error ($(grep -c '^W: ' <<<"$lintian_out" || true) warnings)"

work="$(mktemp -d "${TMPDIR:-/tmp}/quvdiag-packages-XXXXXX")"
purge() { $SUDO apt-get purge -y "${packages[@]}" >"$work/purge.log" 2>&1; }
cleanup() {
  local rc=$?
  # Whatever failed, the machine is left without the packages.
  if dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null | grep -q ' installed$'; then purge || true; fi
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT

step "install with apt-get"
debpaths=()
for deb in "${debs[@]}"; do debpaths+=("$(realpath "$deb")"); done
$SUDO apt-get install -y --no-install-recommends "${debpaths[@]}" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "apt-get install"; }
for p in "${packages[@]}"; do dpkg -L "$p"; done | sort -u >"$work/files"
echo "$(wc -l <"$work/files") paths installed"

step "the packaged programs on the packaged example cell"
cell=/usr/share/quvdiag/examples/cell/quvdiag.conf
platform="$(quvdiag-cli platform)"
echo "$platform"
grep -qF '"catalogues":"/usr/share/quvdiag/lang"' <<<"$platform" || fail "the CLI does not find the installed catalogues"
grep -qF '"settings":"/etc/quvdiag/quvdiag.conf"' <<<"$platform" || fail "the CLI does not read the default settings file"
quvdiag-cli --config "$cell" poll --sim --count 1 >/dev/null
QT_QPA_PLATFORM=offscreen quvdiag-host --config "$cell" --sim --snapshot "$work/host.png" 2>"$work/host.err" \
  || { cat "$work/host.err"; fail "the packaged host did not start"; }
[ -s "$work/host.png" ] || fail "the packaged host made no snapshot"
[ -e /usr/lib/quvdiag/libquvfunc-emu.so ] || fail "no driver emulator"
[ -x /usr/lib/quvdiag/quvdiag-driverhost ] || fail "no driver helper"
for service in publish historian; do
  grep -qxF "ExecStart=/usr/bin/quvdiag-cli --config /etc/quvdiag/quvdiag.conf $service" \
    "/usr/lib/systemd/system/quvdiag-$service.service" || fail "the $service unit does not start the packaged program"
done
man -w quvdiag-host quvdiag-cli >/dev/null 2>&1 || [ -e /usr/share/man/man1/quvdiag-host.1.gz ] || fail "no man pages"
major="$(sed -n 's/^project(QuvDiag VERSION \([0-9]*\)\..*/\1/p' CMakeLists.txt)"
objdump -p "$(find /usr/lib -name "libquvdiag.so.$major" -print -quit)" | grep -q "SONAME *libquvdiag.so.$major" || fail "no SONAME"

step "the packaged CLI polls the packaged emulator through every channel; without its helper, isolated fails"
scripts/channel-check.sh /usr/bin/quvdiag-cli /usr/lib/quvdiag/quvdiag-driverhost "$work/channels"

step "examples/consumer against the packaged development files"
cmake -S examples/consumer -B "$work/consumer" -G Ninja >"$work/consumer.log" 2>&1 \
  || { cat "$work/consumer.log"; fail "configure examples/consumer"; }
cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; fail "build examples/consumer"; }
QT_QPA_PLATFORM=offscreen "$work/consumer/quvdiag-consumer" "$cell"

step "purge"
purge || { cat "$work/purge.log"; fail "apt-get purge"; }
left=()
while IFS= read -r path; do
  # Folders the system owns (/usr/bin, /etc, ...) stay; a file or link of ours must be gone, and
  # so must every folder that only we had.
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    case "$path" in
      */quvdiag|*/quvdiag/*|*/QuvDiag|*/QuvDiag/*) [ -e "$path" ] && left+=("$path") ;;
    esac
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <"$work/files"
[ "${#left[@]}" -eq 0 ] || fail "left after purge: ${left[*]}"
echo "nothing left of $(wc -l <"$work/files") paths"
step "package check passed"
