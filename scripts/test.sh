#!/usr/bin/env bash
# Sets everything up, builds and runs every test; then, unless VARO_QUICK=1, the same tests
# under AddressSanitizer + UndefinedBehaviorSanitizer (scripts/sanitize.sh) and each fuzz
# target for VARO_FUZZ_SECONDS (default 30) seconds (scripts/fuzz.sh). Each stage's duration
# is printed at its end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
start=$SECONDS
stage() {
  echo "test: $1 took $((SECONDS - start)) s" >&2
  start=$SECONDS
}

bash "$root/scripts/setup.sh"
stage "setup"
bash "$root/scripts/build.sh"
stage "build"
export QT_QPA_PLATFORM=offscreen

# The sanitizer build (clang, every library, test and fuzz target) runs beside the plain suite
# at the lowest priority: it takes only the CPU time the suite leaves idle while its tests wait
# for the gateway, child processes and timers.
asan_build=""
if [[ "${VARO_QUICK:-0}" != 1 ]]; then
  bash "$root/scripts/configure-asan.sh"
  setsid nice -n 19 cmake --build "$root/build-asan" -j"$(nproc)" \
    >"$root/build-asan/build.log" 2>&1 &
  asan_build=$!
fi
status=0
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)" "$@") || status=$?
stage "plain suite"
if ((status != 0)); then
  [[ -z "$asan_build" ]] || kill -- -"$asan_build" 2>/dev/null || true
  exit "$status"
fi
if [[ -z "$asan_build" ]]; then
  echo "test: VARO_QUICK=1: sanitizer suite and fuzzing skipped" >&2
  exit 0
fi
if ! wait "$asan_build"; then
  tail -n 80 "$root/build-asan/build.log" >&2
  echo "test: the sanitizer build failed (build-asan/build.log)" >&2
  exit 1
fi
stage "rest of the sanitizer build"
bash "$root/scripts/sanitize.sh"
stage "sanitizer suite"
bash "$root/scripts/fuzz.sh" "${VARO_FUZZ_SECONDS:-30}"
stage "fuzzing"
