#!/usr/bin/env bash
# Sets everything up, builds and runs every test; then, unless VARO_QUICK=1, the same tests
# under AddressSanitizer + UndefinedBehaviorSanitizer (scripts/sanitize.sh) and each fuzz
# target for VARO_FUZZ_SECONDS (default 30) seconds (scripts/fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
# Tests that depend on timing under load (many clients at once, GUI waits) get one more try.
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@")

if [[ "${VARO_QUICK:-0}" == 1 ]]; then
  echo "test: VARO_QUICK=1: sanitizer suite and fuzzing skipped" >&2
  exit 0
fi
start=$SECONDS
bash "$root/scripts/sanitize.sh"
echo "test: sanitizer suite took $((SECONDS - start)) s" >&2
start=$SECONDS
bash "$root/scripts/fuzz.sh" "${VARO_FUZZ_SECONDS:-30}"
echo "test: fuzzing took $((SECONDS - start)) s" >&2
