#!/usr/bin/env bash
# Holds the code under src/ to its layers (docs/architecture.md):
#
#   scripts/check-layers.sh [ROOT]     check the source tree ROOT (default: this one)
#
# Every folder under src/ is one library. What it links is read from CMake: the layer's
# quvdiag_layer(NAME LINKS...) in src/CMakeLists.txt and the target_link_libraries of the targets
# its own CMakeLists.txt adds. A link counts when it names another folder's library or the
# headers of one (quvdiag_NAME, QuvDiag::Name, quvdiag_NAME_headers, a target its CMakeLists.txt
# adds); the core as a whole (the targets of src/CMakeLists.txt: its archives, its headers, the
# shared library) names no layer, so a library says which layers it uses. The order of the
# layers is the order in which src/CMakeLists.txt declares them: the core's bottom up, then the
# libraries outside the core.
# It fails, naming the file and the line, on
#   - a library that links a layer declared after it (a higher layer);
#   - a file that includes a header of a higher layer;
#   - a file that includes a header of a layer its library does not link, directly or through
#     the layers it links.
# Includes are those of the files under src/ with a folder of src/ as the first part of the path
# ("shell/quvdiagdisplay.h", <shell/...>, or a relative path that leads there); other includes
# (the standard library, Qt, a header beside the file) are no layer's.
#
# Exit status: 0 every file keeps to its layer, 1 one does not, 2 wrong use.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
[ $# -le 1 ] || { echo "usage: scripts/check-layers.sh [ROOT]" >&2; exit 2; }
src="$root/src"
[ -f "$src/CMakeLists.txt" ] || { echo "check-layers: $src/CMakeLists.txt not found" >&2; exit 2; }

# The calls of a CMake file, one a line, comments dropped: name(arguments).
calls() { sed 's/#.*//' "$1" | tr '\n\t' '  ' | grep -oE '[A-Za-z_]+\([^)]*\)' || true; }

declare -A rank=()     # folder -> its place in the order
declare -A owner=()    # target or alias -> the folder whose library it is
declare -A links=()    # folder -> the folders it links, directly
order=()

# The order, and the layers of the core with the names their function gives them.
while read -r call; do
  name="${call%%(*}"
  args="${call#*(}"
  args="${args%)}"
  read -r -a words <<<"$args"
  [ "${#words[@]}" -gt 0 ] || continue
  folder="${words[0]}"
  case "$folder" in *'$'*) continue ;; esac
  [ -d "$src/$folder" ] || continue
  case "$name" in
    quvdiag_layer)
      capital="$(tr '[:lower:]' '[:upper:]' <<<"${folder:0:1}")${folder:1}"
      owner["quvdiag_$folder"]="$folder"
      owner["quvdiag_${folder}_headers"]="$folder"
      owner["QuvDiag::$capital"]="$folder"
      links[$folder]=""
      for word in "${words[@]:1}"; do links[$folder]+=" $word"; done
      ;;
    add_subdirectory)
      [ -n "${rank[$folder]:-}" ] && continue
      links[$folder]=""
      ;;
    *) continue ;;
  esac
  [ -n "${rank[$folder]:-}" ] || { rank[$folder]=${#order[@]}; order+=("$folder"); }
done < <(calls "$src/CMakeLists.txt")

# Each folder's own targets (and their aliases), then what they link.
for folder in "${order[@]}"; do
  file="$src/$folder/CMakeLists.txt"
  [ -f "$file" ] || continue
  while read -r call; do
    case "$call" in add_library\(*) ;; *) continue ;; esac
    args="${call#*(}"
    read -r -a words <<<"${args%)}"
    owner["${words[0]}"]="$folder"
  done < <(calls "$file")
  while read -r call; do
    case "$call" in target_link_libraries\(*) ;; *) continue ;; esac
    args="${call#*(}"
    read -r -a words <<<"${args%)}"
    [ "${owner[${words[0]}]:-}" = "$folder" ] || continue
    for word in "${words[@]:1}"; do links[$folder]+=" $word"; done
  done < <(calls "$file")
done

problems=0
problem() { echo "$1" >&2; problems=$((problems + 1)); }

# What each folder links, as folders: the names that are another folder's library (generator
# expressions such as $<BUILD_INTERFACE:name> looked into); other names are no layer's.
declare -A direct=()
for folder in "${order[@]}"; do
  direct[$folder]=""
  for word in ${links[$folder]}; do
    word="${word#\$<BUILD_INTERFACE:}"
    word="${word#\$<INSTALL_INTERFACE:}"
    word="${word%>}"
    to="${owner[$word]:-}"
    [ -n "$to" ] && [ "$to" != "$folder" ] || continue
    direct[$folder]+=" $to"
    if [ "${rank[$to]}" -gt "${rank[$folder]}" ]; then
      problem "src/$folder: links $word, of $to, a higher layer than $folder"
    fi
  done
done

# Everything a folder links, through the layers it links as well.
declare -A reach=()
for folder in "${order[@]}"; do
  declare -A seen=()
  todo=(${direct[$folder]})
  while [ "${#todo[@]}" -gt 0 ]; do
    next="${todo[0]}"
    todo=("${todo[@]:1}")
    [ -n "${seen[$next]:-}" ] && continue
    seen[$next]=1
    todo+=(${direct[$next]:-})
  done
  reach[$folder]=" ${!seen[*]} "
  unset seen
done

includes=0
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"]'
for folder in "${order[@]}"; do
  files=()
  while IFS= read -r -d '' f; do files+=("$f"); done < <(
    find "$src/$folder" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \) -print0 | sort -z)
  [ "${#files[@]}" -gt 0 ] || continue
  while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    text="${rest#*:}"
    [[ "$text" =~ $include_re ]] || continue
    header="${BASH_REMATCH[1]}"
    path="$header"
    case "$header" in
      ./* | ../*) path="$(realpath -m --relative-to="$src" "$(dirname "$file")/$header")" ;;
    esac
    case "$path" in */*) ;; *) continue ;; esac
    to="${path%%/*}"
    [ -n "${rank[$to]:-}" ] || continue
    includes=$((includes + 1))
    [ "$to" = "$folder" ] && continue
    where="src/${file#"$src/"}:$line"
    if [ "${rank[$to]}" -gt "${rank[$folder]}" ]; then
      problem "$where: includes $header, of $to, a higher layer than $folder"
    elif [[ "${reach[$folder]}" != *" $to "* ]]; then
      problem "$where: includes $header, of $to, which $folder does not link"
    fi
  done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' "${files[@]}" || true)
done

if [ "$problems" -gt 0 ]; then
  echo "check-layers: $problems include(s) or link(s) across the layers (docs/architecture.md)" >&2
  exit 1
fi
echo "check-layers: ${#order[@]} libraries under src/, $includes includes of their headers, each within its layers"
