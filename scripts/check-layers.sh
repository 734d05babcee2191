#!/usr/bin/env bash
# Fails when a source under src/ includes from a layer above its own (or from a peer), when a
# layer's CMakeLists.txt links a library of a layer above its own (or of a peer), and when a CMake
# file collects sources with a glob. Layers, lowest first; folders on one line are peers.
# Includes are resolved as the compiler does: quoted ones against the including file's folder
# first, then (quoted and angle) against src/, the one include directory of the libraries.
# Usage: check-layers.sh [ROOT] (default: the tree this script is in).
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"

layers=(
  "common"
  "pki"
  "gateway"
  "platform"
  "flows"
  "deployment/core"
  "client"
  "ui cli"
  "dialogs checks deployment/ui"
  "controller"
  "app"
)
declare -A rank
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done
# cli is a program over the core: nothing with a window below or beside it.
declare -A forbidden=([cli]="ui dialogs checks deployment/ui controller app")

# Helpers set a variable instead of printing: a subshell per include would make this slow.
# folder: the layer folder of a path under src/.
folder_of() {
  local path="$1" candidate
  for candidate in deployment/core deployment/ui; do
    [[ "$path" == "$candidate"/* ]] && { folder="$candidate"; return; }
  done
  folder="${path%%/*}"
}

# normalized: the path with "." and ".." folded out; empty when it climbs above the root.
normalize() {
  local -a parts=() out=()
  local part
  normalized=""
  IFS=/ read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case "$part" in
      "" | .) ;;
      ..) ((${#out[@]})) || return 0; unset 'out[${#out[@]}-1]' ;;
      *) out+=("$part") ;;
    esac
  done
  local IFS=/
  normalized="${out[*]}"
}

# resolved: the file an include names, relative to the root; empty when it is none of ours.
resolve_include() {
  local file="$1" form="$2" name="$3"
  resolved=""
  if [[ "$form" == '"' ]]; then
    normalize "${file%/*}/$name"
    [[ -n "$normalized" && -f "$normalized" ]] && { resolved="$normalized"; return; }
  fi
  normalize "src/$name"
  [[ -n "$normalized" && -f "$normalized" ]] && resolved="$normalized"
  return 0
}

# Whether a layer may use another: lower, and not forbidden to it.
allowed() {
  local own="$1" target="$2"
  [[ "$target" == "$own" ]] && return 0
  ((rank[$target] < rank[$own])) && [[ " ${forbidden[$own]:-} " != *" $target "* ]]
}

status=0
sources=()
while IFS= read -r file; do
  folder_of "${file#src/}"
  if [[ -z "${rank[$folder]+x}" ]]; then
    echo "$file: folder $folder is in no layer"
    status=1
  else
    sources+=("$file")
  fi
done < <(find src -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inl' \) | sort)

# Every include of every source, as: file, form (" or <), name.
while IFS=$'\t' read -r file form name; do
  folder_of "${file#src/}"
  own="$folder"
  resolve_include "$file" "$form" "$name"
  [[ -n "$resolved" ]] || continue
  if [[ "$resolved" != src/* ]]; then
    echo "$file includes $name: $resolved is outside src/"
    status=1
    continue
  fi
  folder_of "${resolved#src/}"
  [[ -n "${rank[$folder]+x}" ]] || continue
  if ! allowed "$own" "$folder"; then
    echo "$file includes $name: $folder is not below $own"
    status=1
  fi
done < <(((${#sources[@]})) && awk 'match($0, /^[ \t]*#[ \t]*include[ \t]*["<][^">]*[">]/) {
    line = substr($0, RSTART, RLENGTH); sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
    print FILENAME "\t" substr(line, 1, 1) "\t" substr(line, 2, length(line) - 2) }' "${sources[@]}")

# The calls of one CMake command in a file, one per line, comments dropped.
cmake_calls() {
  local command="$1" file="$2"
  sed 's/#.*//' "$file" | tr '\n' ' ' |
    grep -oE "(^|[^A-Za-z0-9_])$command[[:space:]]*\([^)]*\)" | sed -E "s/^[^(]*\(//; s/\)$//" || true
}

# Every library and program of src/, with the layer of the folder whose CMakeLists.txt makes it;
# those made in src/CMakeLists.txt itself (groupings) take the highest layer they link.
declare -A library_folder
while IFS= read -r cmakelists; do
  dir="${cmakelists#src/}"
  dir="${dir%/CMakeLists.txt}"
  [[ "$dir" == CMakeLists.txt ]] && continue
  folder_of "$dir"
  while read -r name _; do
    library_folder[$name]="$folder"
  done < <(cmake_calls 'add_library' "$cmakelists"; cmake_calls 'add_executable' "$cmakelists";
    cmake_calls 'qt_add_library' "$cmakelists"; cmake_calls 'qt_add_executable' "$cmakelists")
done < <(find src -name CMakeLists.txt | sort)

# The project's libraries a link line names, generator expressions unwrapped.
linked_libraries() {
  local word
  for word in $(sed -E 's/\$<[A-Z_]+:([^>]*)>/\1/g; s/[>;,]/ /g' <<<"$1"); do
    [[ -n "${library_folder[$word]+x}" ]] && echo "$word"
  done
  return 0
}

while read -r name rest; do
  highest=""
  for library in $(linked_libraries "$rest"); do
    target="${library_folder[$library]}"
    [[ -z "$highest" ]] || ((rank[$target] > rank[$highest])) && highest="$target"
  done
  [[ -n "$highest" ]] && library_folder[$name]="$highest"
done < <(cmake_calls 'target_link_libraries' src/CMakeLists.txt)

while IFS= read -r cmakelists; do
  dir="${cmakelists#src/}"
  dir="${dir%/CMakeLists.txt}"
  [[ "$dir" == CMakeLists.txt ]] && continue
  folder_of "$dir"
  own="$folder"
  [[ -n "${rank[$own]+x}" ]] || continue
  while read -r name rest; do
    for library in $(linked_libraries "$rest"); do
      target="${library_folder[$library]}"
      if ! allowed "$own" "$target"; then
        echo "$cmakelists: $name links $library: $target is not below $own"
        status=1
      fi
    done
  done < <(cmake_calls 'target_link_libraries' "$cmakelists")
done < <(find src -name CMakeLists.txt | sort)

if grep -rn --include=CMakeLists.txt --include='*.cmake' 'file[[:space:]]*(GLOB' . \
    --exclude-dir=build --exclude-dir='build-*' --exclude-dir=.git; then
  echo "a CMake file collects sources with a glob; list them"
  status=1
fi
exit $status
