#!/usr/bin/env bash
# Configures and builds into ./build (Debug: warnings are errors).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
