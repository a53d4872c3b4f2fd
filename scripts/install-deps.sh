#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  # CI's second build: clang with the runtimes of the sanitizers and of libFuzzer
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  gettext
  qt6-base-dev libgl-dev fonts-liberation
  # the Qt Designer plugin of the widget (Qt6::Designer)
  qt6-tools-dev
  # packaging: man pages from the programs' --help, Debian packages with computed dependencies
  # and symbols files, their check against Debian's policy
  help2man dpkg-dev file lintian
  # the libraries' ABI: a dump of it (abi-dumper reads the debug information) and its comparison
  # with the kept baseline
  abi-dumper abi-compliance-checker
  # the operator program without a display: a virtual X server served over VNC on loopback,
  # and vncpasswd -f, which makes its password file
  xvfb x11vnc tigervnc-tools
  # the tests of that service: a VNC viewer that writes a picture, the DES of VNC's login for
  # the small RFB client of the tests, and xdotool, which types into the private X server as a
  # viewer's input would
  vncsnapshot python3 python3-cryptography xdotool
  # the display in a web browser: noVNC behind websockify with TLS (openssl makes a
  # self-signed certificate when none is given), and headless Chromium with its WebDriver for
  # the test of that page
  novnc websockify openssl chromium chromium-driver
  # the JSON library of the core and the tools (header-only: needed to build, not to run)
  nlohmann-json3-dev
  # publishing the cell's state over MQTT: the C client and the broker the tests start on
  # loopback (with mosquitto_passwd for their login); OpenSSL for the connection's TLS, which
  # the client sets up itself to tell why a broker's certificate is refused
  libmosquitto-dev mosquitto libssl-dev
  # the yardstick of the plant benchmark: mosquitto_sub on the watchers' topics
  mosquitto-clients
  # the cell as a Sparkplug B edge node: its payloads are protobuf, from a schema compiled by protoc
  libprotobuf-dev protobuf-compiler
)
# Node.js and npm, for the test that reads the Sparkplug B messages with Eclipse Tahu's decoder
# (npm sparkplug-payload, which the test set-up installs into the build folder): Debian's, unless
# a Node.js with its npm is there already (NodeSource's nodejs carries npm and conflicts with
# Debian's npm package).
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
