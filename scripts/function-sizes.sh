#!/bin/sh
# The sizes of the functions and files below the folders named: every function with its lines
# (clang-tidy's readability-function-size, body from brace to brace, lambdas counted in the
# function that holds them), the files' lines, and a summary line per kind.
#
#   scripts/function-sizes.sh [-p BUILD] FOLDER...      (BUILD holds compile_commands.json; default build)
#
# Output: "function LINES FILE:LINE NAME" lines, longest first, then "file LINES FILE" lines, then
# "functions: N, median M, longest L (over 60: K)" and "files: N, longest L (over 400: K)".
set -eu
build=build
if [ "${1:-}" = "-p" ]; then
  build=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "Usage: $0 [-p BUILD] FOLDER..." >&2; exit 2; }
[ -f "$build/compile_commands.json" ] || { echo "$0: no $build/compile_commands.json (configure first)" >&2; exit 1; }

folders=$(for f in "$@"; do (cd "$f" && pwd); done)
filter=$(printf '%s\n' $folders | sed 's/[.[\*^$]/\\&/g' | paste -sd'|' -)
sources=$(for f in $folders; do find "$f" -name '*.cpp'; done | sort)
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT

for s in $sources; do
  clang-tidy -p "$build" --quiet --checks='-*,readability-function-size' --header-filter="^($filter)/" \
    --config='{CheckOptions: [{key: readability-function-size.LineThreshold, value: 0}]}' "$s" 2>/dev/null || true
done | awk '
  / warning: function / { split($1, at, ":"); where = at[1] ":" at[2]; match($0, /function .[^ ]*. /); name = substr($0, RSTART + 10, RLENGTH - 12); next }
  / note: [0-9]+ lines including/ { split($0, p, "note: "); split(p[2], n, " "); if (!(where in seen)) { seen[where] = 1; print "function", n[1], where, name } }
' | sort -k2,2nr -k3 >"$tmp"

cat "$tmp"
for f in $folders; do find "$f" -name '*.cpp' -o -name '*.h'; done | sort | xargs wc -l | grep -v ' total$' |
  awk '{ print "file", $1, $2 }' | sort -k2,2nr | tee -a "$tmp.files"

awk '$1 == "function" { n[++c] = $2 } END {
  if (c == 0) { print "functions: 0"; exit }
  over = 0; for (i = 1; i <= c; i++) if (n[i] > 60) over++
  # The lines are sorted longest first.
  m = (c % 2) ? n[(c + 1) / 2] : (n[c / 2] + n[c / 2 + 1]) / 2
  printf "functions: %d, median %s, longest %d (over 60: %d)\n", c, m, n[1], over }' "$tmp"
awk '{ if ($2 > max) max = $2; if ($2 > 400) over++; c++ } END {
  printf "files: %d, longest %d (over 400: %d)\n", c, max, over + 0 }' "$tmp.files"
rm -f "$tmp.files"
