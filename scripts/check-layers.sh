#!/usr/bin/env bash
# Fails when a source under src/ includes from a layer above its own (or from a peer), and when
# a CMake file collects sources with a glob. Layers, lowest first; folders on one line are peers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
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

folder_of() {
  local path="$1"
  for candidate in deployment/core deployment/ui; do
    [[ "$path" == "$candidate"/* ]] && { echo "$candidate"; return; }
  done
  echo "${path%%/*}"
}

status=0
while IFS= read -r file; do
  own="$(folder_of "${file#src/}")"
  if [[ -z "${rank[$own]+x}" ]]; then
    echo "$file: folder $own is in no layer"
    status=1
    continue
  fi
  while IFS= read -r included; do
    [[ "$included" == */* ]] || continue
    target="$(folder_of "$included")"
    [[ -n "${rank[$target]+x}" ]] || continue
    [[ "$target" == "$own" ]] && continue
    if (( rank[$target] >= rank[$own] )) || [[ " ${forbidden[$own]:-} " == *" $target "* ]]; then
      echo "$file includes $included: $target is not below $own"
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'src/*.cpp' 'src/*.h'; git ls-files --others --exclude-standard 'src/*.cpp' 'src/*.h')

if grep -rn --include=CMakeLists.txt --include='*.cmake' 'file[[:space:]]*(GLOB' . \
    --exclude-dir=build --exclude-dir='build-*' --exclude-dir=.git; then
  echo "a CMake file collects sources with a glob; list them"
  status=1
fi
exit $status
