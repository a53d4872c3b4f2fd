#!/usr/bin/env bash
# One cell's live display in a web browser: noVNC, served by websockify over TLS, in front of
# the VNC service of quvdiag-host (docs/operator-guide.md, "In a web browser").
#
#   scripts/web-view.sh [OPTIONS] [-- HOST-ARGUMENTS...]    start quvdiag-host headless
#   scripts/web-view.sh --attach VNC-PORT [OPTIONS]          use a host that serves already
#
#   --listen [ADDR:]PORT      where the page is served (default 127.0.0.1:6080; $QUVDIAG_WEB_LISTEN);
#                             port 0 takes a free one, which the address printed names
#   --cert FILE --key FILE    the TLS certificate and its key ($QUVDIAG_WEB_CERT, $QUVDIAG_WEB_KEY);
#                             without them a self-signed one is made (and kept) in a private folder
#   --vnc-password-file FILE  the host's x11vnc password file (else VncPasswordFile= of its settings)
#   --vnc-control             viewers may use keys and mouse (else they only watch)
#   --attach VNC-PORT         a host already serving on 127.0.0.1:VNC-PORT
#
# The host keeps listening on 127.0.0.1 only; websockify is its one way out, and only over TLS
# (--ssl-only: no ws://, no http://). Nothing is served without a VNC password: the host refuses
# to serve without its password file, and an attached server must ask for one. The password is
# never on a command line, in this script's output or in its log.
set -euo pipefail

program=web-view
say() { printf '%s: %s\n' "$program" "$*" >&2; }
fail() { say "$*"; exit 1; }
# The lines of this script's head, without their "# ": to standard error and exit 2, or with
# --help to standard output and exit 0.
usage() { sed -n '2,14s/^# \{0,1\}//p' "$0" >&"${1:-2}"; exit "${2:-2}"; }

here="$(cd "$(dirname "$0")/.." && pwd)"
listen="${QUVDIAG_WEB_LISTEN:-127.0.0.1:6080}"
cert="${QUVDIAG_WEB_CERT:-}"
key="${QUVDIAG_WEB_KEY:-}"
attach=""
host_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --listen) [ $# -ge 2 ] || usage; listen="$2"; shift 2 ;;
    --cert) [ $# -ge 2 ] || usage; cert="$2"; shift 2 ;;
    --key) [ $# -ge 2 ] || usage; key="$2"; shift 2 ;;
    --attach) [ $# -ge 2 ] || usage; attach="$2"; shift 2 ;;
    --vnc-password-file) [ $# -ge 2 ] || usage; host_args+=(--vnc-password-file "$2"); shift 2 ;;
    --vnc-control) host_args+=(--vnc-control); shift ;;
    --) shift; host_args+=("$@"); break ;;
    -h|--help) usage 1 0 ;;
    *) say "unexpected argument '$1'"; usage ;;
  esac
done

# --- where the page is served --------------------------------------------------------------
if [[ "$listen" == *:* ]]; then
  listen_addr="${listen%:*}"
  listen_port="${listen##*:}"
else
  listen_addr=127.0.0.1
  listen_port="$listen"
fi
[[ "$listen_port" =~ ^[0-9]+$ ]] && [ "$listen_port" -ge 0 ] && [ "$listen_port" -le 65535 ] ||
  fail "--listen takes [ADDR:]PORT with a port from 0 (any free one) to 65535, not '$listen'"
[ -n "$listen_addr" ] || fail "--listen takes [ADDR:]PORT, not '$listen'"
if [ -n "$attach" ]; then
  [[ "$attach" =~ ^[0-9]+$ ]] && [ "$attach" -ge 1 ] && [ "$attach" -le 65535 ] ||
    fail "--attach takes the port of the host's VNC service on 127.0.0.1, not '$attach'"
  [ "${#host_args[@]}" -eq 0 ] ||
    fail "--attach uses a host that runs already: its password file and --vnc-control were given to it"
fi

for tool in websockify openssl python3; do
  command -v "$tool" > /dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done
# websockify runs inside the Python that has its module (the one its command starts), so that
# its file server can be told to list no folder.
read -r shebang < "$(command -v websockify)" || true
read -ra web_python <<< "${shebang#\#!}"
[ "${#web_python[@]}" -gt 0 ] && "${web_python[@]}" -c 'import websockify.websocketproxy' 2> /dev/null ||
  fail "websockify's Python module is not found by the interpreter of $(command -v websockify)"
novnc="${QUVDIAG_NOVNC_DIR:-/usr/share/novnc}"
[ -f "$novnc/vnc.html" ] || fail "noVNC is not in $novnc (the Debian package novnc installs it there)"

# --- TLS: the certificate given, or one of our own ------------------------------------------
if [ -n "$cert" ] || [ -n "$key" ]; then
  [ -n "$cert" ] && [ -n "$key" ] || fail "--cert and --key go together"
  [ -r "$cert" ] || fail "the certificate $cert cannot be read"
  [ -r "$key" ] || fail "the key $key cannot be read"
  openssl x509 -in "$cert" -noout 2> /dev/null || fail "$cert is not a PEM certificate"
  if [ -n "$(find "$key" -perm /077 2> /dev/null)" ]; then
    say "warning: the key $key is readable by others than its owner (chmod 600 it)"
  fi
else
  folder="${QUVDIAG_WEB_DIR:-${XDG_STATE_HOME:-$HOME/.local/state}/quvdiag/web-view}"
  (umask 077 && mkdir -p "$folder")
  [ -O "$folder" ] || fail "the folder $folder is not yours; the key must be kept private"
  chmod 700 "$folder"
  cert="$folder/cert.pem"
  key="$folder/key.pem"
  # Kept between runs, so that a browser that was told to trust it once does not ask again.
  if ! openssl x509 -in "$cert" -noout -checkend 86400 > /dev/null 2>&1 || [ ! -s "$key" ]; then
    name="$(hostname -f 2> /dev/null || hostname)"
    names="DNS:localhost,IP:127.0.0.1,DNS:$name"
    [[ "$listen_addr" =~ ^[0-9.]+$ ]] && [ "$listen_addr" != 127.0.0.1 ] && [ "$listen_addr" != 0.0.0.0 ] &&
      names="$names,IP:$listen_addr"
    (umask 077 &&
      openssl req -x509 -newkey rsa:3072 -sha256 -nodes -days 365 -subj "/CN=$name" \
        -addext "subjectAltName=$names" -keyout "$key" -out "$cert" > /dev/null 2>&1) ||
      fail "openssl could not make a certificate in $folder"
    say "made a self-signed TLS certificate in $folder (browsers warn about it: compare its fingerprint)"
  fi
  chmod 600 "$cert" "$key"
  say "TLS certificate $cert, $(openssl x509 -in "$cert" -noout -fingerprint -sha256)"
fi

# --- the children, stopped whenever this script ends ----------------------------------------
run="$(mktemp -d "${TMPDIR:-/tmp}/quvdiag-web-view.XXXXXX")"
host_pid=""
web_pid=""
stop_children() {
  trap - EXIT INT TERM
  # websockify forks a process per viewer: its whole process group goes. It may lose a
  # SIGTERM that meets it while it handles a connection and then ignore every later one, so
  # after a few seconds the group is killed.
  if [ -n "$web_pid" ]; then
    kill -TERM -- "-$web_pid" 2> /dev/null || kill -TERM "$web_pid" 2> /dev/null || true
    local until=$((SECONDS + 5))
    while kill -0 "$web_pid" 2> /dev/null && [ "$SECONDS" -lt "$until" ]; do sleep 0.1; done
    kill -KILL -- "-$web_pid" 2> /dev/null || true
    wait "$web_pid" 2> /dev/null || true
  fi
  if [ -n "$host_pid" ]; then
    kill -TERM "$host_pid" 2> /dev/null || true
    wait "$host_pid" 2> /dev/null || true
  fi
  rm -rf "$run"
}
trap stop_children EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

if [ -n "$attach" ]; then
  vnc_port="$attach"
  # A server that would let the browser in without a password is not put on the web.
  types="$(python3 - "$vnc_port" <<'EOF' 2>&1
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
if not s.recv(12).startswith(b"RFB 003."):
    sys.exit("it does not speak VNC")
s.sendall(b"RFB 003.008\n")
count = s.recv(1)
types = s.recv(count[0]) if count and count[0] else b""
print(" ".join(str(t) for t in types))
EOF
)" || fail "no VNC server on 127.0.0.1:$vnc_port ($types)"
  [ "$types" = 2 ] ||
    fail "the VNC server on 127.0.0.1:$vnc_port does not ask every viewer for a password (it offers security types $types); nothing is served"
  mode="view only unless that host was started with --vnc-control"
else
  host="${QUVDIAG_HOST:-}"
  if [ -z "$host" ]; then
    host="$here/${BUILD_DIR:-build}/apps/host/quvdiag-host"
    [ -x "$host" ] || host="$(command -v quvdiag-host || true)"
  fi
  [ -n "$host" ] && [ -x "$host" ] || fail "quvdiag-host is neither built nor installed (scripts/build.sh builds it)"
  mkfifo "$run/host.out"
  # Without a display the host serves itself over VNC on 127.0.0.1, and only with a password.
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$host" "${host_args[@]}" > "$run/host.out" 2>&1 &
  host_pid=$!
  exec {host_out}< "$run/host.out"
  vnc_port=""
  until=$((SECONDS + 30))
  while [ -z "$vnc_port" ] && [ "$SECONDS" -lt "$until" ]; do
    IFS= read -r -t 1 -u "$host_out" line || { kill -0 "$host_pid" 2> /dev/null && continue; break; }
    printf '%s\n' "$line" >&2
    if [[ "$line" =~ serving\ over\ VNC\ on\ 127\.0\.0\.1:([0-9]+) ]]; then
      vnc_port="${BASH_REMATCH[1]}"
      [[ "$line" == *"(view only)"* ]] && mode="view only" || mode="viewers may use keys and mouse"
    fi
  done
  if [ -z "$vnc_port" ]; then
    # What it said last tells why (no password file, no Xvfb ...).
    while IFS= read -r -t 1 -u "$host_out" line; do printf '%s\n' "$line" >&2; done
    fail "quvdiag-host does not serve over VNC on 127.0.0.1; nothing is served"
  fi
  # The rest of what it says goes on to our standard error.
  cat <&"$host_out" >&2 &
  exec {host_out}<&-
fi

# --- websockify: TLS only, to the one VNC port on the loopback interface ---------------------
# The listening socket is bound here and handed to websockify (--inetd), so that a port that is
# taken is told at once and another program's listener on it is never mistaken for ours; port 0
# takes a free one. Its request log loses query strings and fragments: a password put into a URL
# stays out of it. Its file server shows the noVNC page and the files it loads, and no folder:
# the address alone leads to the page, any other folder is not found.
bind_and_run='
import os, socket, sys
address, port, note, page = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
try:
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((address, port))
    s.listen(64)
except OSError as e:
    with open(note, "w") as f:
        f.write("error: %s\n" % (e.strerror or e))
    sys.exit(1)
os.dup2(s.fileno(), 0)
import websockify.websockifyserver
from websockify.websocketproxy import websockify_init

def no_listing(self, path):
    if self.path.split("?", 1)[0] == "/":
        self.send_response(302)
        self.send_header("Location", page)
        self.send_header("Content-Length", "0")
        self.end_headers()
    else:
        self.send_error(404, "File not found")
    return None

websockify.websockifyserver.WebSockifyRequestHandler.list_directory = no_listing
with open(note + ".new", "w") as f:
    f.write("%d\n" % s.getsockname()[1])
os.rename(note + ".new", note)
sys.argv = sys.argv[5:]
sys.exit(websockify_init())
'
page="vnc.html?autoconnect=1&encrypt=1&path=websockify&resize=scale"
setsid "${web_python[@]}" -c "$bind_and_run" "$listen_addr" "$listen_port" "$run/port" "/$page" \
  websockify --inetd --ssl-only --ssl-version=tlsv1_2 --cert "$cert" --key "$key" --web "$novnc" "127.0.0.1:$vnc_port" \
  > >(sed -u -e 's/[?#][^ "]*//g' -e "s/^/$program: websockify: /" | tee "$run/web.log" >&2) 2>&1 < /dev/null &
web_pid=$!
# Up once it says where it proxies from, after it took the socket over.
until=$((SECONDS + 15))
while ! grep -q "proxying from inetd" "$run/web.log" 2> /dev/null; do
  if ! kill -0 "$web_pid" 2> /dev/null || [ "$SECONDS" -ge "$until" ]; then
    bound="$(cat "$run/port" 2> /dev/null || true)"
    [[ "$bound" == error:* ]] && fail "cannot serve on $listen_addr:$listen_port: ${bound#error: } (is the port taken?)"
    fail "websockify did not come up on $listen_addr:$listen_port"
  fi
  sleep 0.1
done
listen_port="$(cat "$run/port")"

url_host="$listen_addr"
[ "$url_host" = 0.0.0.0 ] && url_host="$(hostname -f 2> /dev/null || hostname)"
say "serving the display of 127.0.0.1:$vnc_port on https://$listen_addr:$listen_port ($mode)"
# The one line on standard output: what to open.
printf '%s: open https://%s:%s/%s\n' "$program" "$url_host" "$listen_port" "$page"
say "the page asks for the VNC password; Ctrl+C stops"
# Until websockify or the host ends, or a signal ends us.
while kill -0 "$web_pid" 2> /dev/null && { [ -z "$host_pid" ] || kill -0 "$host_pid" 2> /dev/null; }; do
  wait -n "$web_pid" ${host_pid:+"$host_pid"} 2> /dev/null || true
done
say "$( [ -n "$host_pid" ] && ! kill -0 "$host_pid" 2> /dev/null && echo "quvdiag-host ended" || echo "websockify ended")"
exit 1
