#!/usr/bin/env bash
# The layer check against planted faults: each case copies src/ and the check into a temporary
# folder, plants one wrong include or link, and expects the check to fail naming it. The clean
# copy, with includes that are allowed in every form, must pass.
# Usage: check-layers-test.sh [SOURCE_DIR]
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/clean/scripts"
cp -r "$root/src" "$work/clean/"
cp "$root/scripts/check-layers.sh" "$work/clean/scripts/"

failures=0
# Runs the check on a copy; expects exit status $2 and, when failing, a line matching $3.
expect() {
  local copy="$1" want="$2" pattern="${3:-}" output status=0
  output="$(bash "$copy/scripts/check-layers.sh" "$copy" 2>&1)" || status=$?
  if [[ "$want" == pass && $status -ne 0 ]]; then
    echo "FAIL $(basename "$copy"): the check failed on allowed code:"$'\n'"$output"
    failures=$((failures + 1))
  elif [[ "$want" == fail ]] && { ((status == 0)) || ! grep -q -- "$pattern" <<<"$output"; }; then
    echo "FAIL $(basename "$copy"): expected a failure matching '$pattern', got status $status:"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "ok   $(basename "$copy")"
  fi
}

# Allowed: a lower layer in every include form, the own folder, and a same-rank subfolder.
append() { printf '%s\n' "$2" >>"$work/clean/src/$1"; }
append pki/CsrBuilder.cpp '#include "../common/Codec.h"'
append pki/CsrBuilder.cpp '#include <common/Codec.h>'
append pki/CsrBuilder.cpp '#include "./CsrBuilder.h"'
append controller/MainWindow.cpp '#include "../deployment/ui/DeploymentHost.h"'
append platform/DesktopEntry.cpp '#include "nss/../XdgDirs.h"'
expect "$work/clean" pass

# name | file under src/ | line appended | what the failure names
cases=(
  "quoted-relative|common/Codec.cpp|#include \"../controller/AppDelegate.h\"|common/Codec.cpp includes ../controller/AppDelegate.h"
  "quoted-from-src|common/Codec.cpp|#include \"controller/AppDelegate.h\"|controller is not below common"
  "angle|common/Codec.h|#include <controller/AppDelegate.h>|common/Codec.h includes controller/AppDelegate.h"
  "spaced-directive|pki/CsrBuilder.cpp|  #  include   \"../gateway/VAROLib.h\"|gateway is not below pki"
  "relative-detour|common/Codec.cpp|#include \"../common/../flows/FlowHost.h\"|flows is not below common"
  "peer|cli/CliApp.cpp|#include <ui/WaitingAlert.h>|ui is not below cli"
  "deeper-relative|deployment/core/BrowserSelection.cpp|#include \"../ui/DeploymentHost.h\"|deployment/ui is not below deployment/core"
  "outside-src|pki/CsrBuilder.cpp|#include \"../../tests/support/TempHome.h\"|is outside src/"
  "link-upward|common/CMakeLists.txt|target_link_libraries(varo_common PRIVATE varo_controller)|varo_common links varo_controller"
  "link-multiline|pki/CMakeLists.txt|target_link_libraries(varo_pki\n  PUBLIC \$<BUILD_INTERFACE:varo_flows>)|varo_pki links varo_flows"
  "link-peer|cli/CMakeLists.txt|target_link_libraries(varo-cli PRIVATE varo_widgets)|varo-cli links varo_widgets"
  "link-grouping|flows/CMakeLists.txt|target_link_libraries(varo_flows PUBLIC varo_core)|varo_flows links varo_core"
  "glob|ui/CMakeLists.txt|file(GLOB sources *.cpp)|collects sources with a glob"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name file line pattern <<<"$entry"
  copy="$work/$name"
  cp -r "$work/clean" "$copy"
  if [[ "$name" == outside-src ]]; then
    mkdir -p "$copy/tests/support"
    cp "$root/tests/support/TempHome.h" "$copy/tests/support/"
  fi
  printf '%b\n' "$line" >>"$copy/src/$file"
  expect "$copy" fail "$pattern"
  rm -rf "$copy"
done

((failures == 0)) || { echo "$failures case(s) failed"; exit 1; }
