#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer + UndefinedBehaviorSanitizer (clang, Ninja,
# into build-asan/) and runs it with LeakSanitizer on. Every report, also from a program a test
# starts (varo-cli, the development gateway), goes to build-asan/sanitizer-reports/; the script
# fails when a test fails or any report was written. Arguments go to ctest (e.g. -R CliTest).
# The same build holds the libFuzzer targets (scripts/fuzz.sh): the libraries are compiled once
# for both, with libFuzzer's coverage hooks (-fsanitize=fuzzer-no-link) and -O1.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"
reports="$build/sanitizer-reports"

bash "$root/scripts/configure-asan.sh"
cmake --build "$build" -j"$(nproc)"

rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/report"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/report"
export QT_QPA_PLATFORM=offscreen

status=0
# The package and source checks do not run our code under the sanitizers; the plain suite has
# run them.
(cd "$build" && ctest --output-on-failure -j"$(nproc)" \
  -E '^(packaging_deb|packaging_completion|format_check|layer_check|layer_check_faults)$' "$@") ||
  status=$?
if compgen -G "$reports/*" >/dev/null; then
  for report in "$reports"/*; do
    echo "=== $report" >&2
    cat "$report" >&2
  done
  echo "sanitize: sanitizer reports were written (above)" >&2
  status=1
fi
exit "$status"
