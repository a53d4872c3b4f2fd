# Sourced by the picture scripts that need a broker, from the source tree's root, with the output
# folder as its argument: the build's programs (host, cli), the output folder (out), a work folder
# removed at the end (work), the background processes stopped at the end (pids), and a mosquitto
# broker of its own on 127.0.0.1 (port).
build="${BUILD_DIR:-build}"
out="${1:-docs/images}"
host="$build/apps/host/quvdiag-host"
cli="$build/apps/cli/quvdiag-cli"
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() { kill "${pids[@]}" 2> /dev/null || true; wait 2> /dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" > "$work/mosquitto.conf"
"$(command -v mosquitto || echo /usr/sbin/mosquitto)" -c "$work/mosquitto.conf" > /dev/null 2>&1 &
pids+=($!)
