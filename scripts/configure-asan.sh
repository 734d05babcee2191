#!/usr/bin/env bash
# Configures build-asan/: clang, Ninja, AddressSanitizer + UndefinedBehaviorSanitizer and the
# libFuzzer targets, for scripts/sanitize.sh (the test suite) and scripts/fuzz.sh (fuzzing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/compiler-cache.sh"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DVARO_FUZZ=ON "${launcher[@]}" >/dev/null
