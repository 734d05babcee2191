#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, Ninja, in the sanitizer build build-asan/, which
# scripts/sanitize.sh shares) and runs each one for the given number of seconds (default 30) from
# its seeds in fuzz/corpus/<target>/, as many targets at once as there are cores (VARO_FUZZ_JOBS).
# Fails on any crash, leak, timeout or sanitizer report; the input that caused it is left in
# build-asan/findings/. Inputs that reach new code collect in build-asan/corpus/<target>/ and are
# reused next time.
# Usage: scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"
seconds="${1:-30}"
shift || true

bash "$root/scripts/configure-asan.sh"
cmake --build "$build" --target fuzz_all -j"$(nproc)"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/findings" "$build/logs"

# One target: its log and its exit status land in logs/.
fuzz_one() {
  local target="$1" log="$build/logs/$1.log" status=0
  mkdir -p "$build/corpus/$target"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    "$build/corpus/$target" "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  if ((status == 0)); then
    echo "fuzz: $target: $(grep -E '^stat::number_of_executed_units' "$log" || true)" >&2
  else
    tail -n 60 "$log" >&2
  fi
  echo "$status" >"$build/logs/$target.status"
}

# Each target runs single-threaded for the whole time; as many run at once as there are cores.
jobs_at_once="${VARO_FUZZ_JOBS:-$(nproc)}"
for target in "${targets[@]}"; do
  rm -f "$build/logs/$target.status"
  while (($(jobs -rp | wc -l) >= jobs_at_once)); do wait -n || true; done
  echo "fuzz: $target for ${seconds}s" >&2
  fuzz_one "$target" &
done
wait

failed=()
for target in "${targets[@]}"; do
  [[ "$(cat "$build/logs/$target.status" 2>/dev/null)" == 0 ]] || failed+=("$target")
done
if ((${#failed[@]})); then
  echo "fuzz: findings in ${failed[*]} (inputs in $build/findings/, logs in $build/logs/)" >&2
  exit 1
fi
