#!/usr/bin/env bash
# Start-up to the first painted main window and resident memory after sign-in of the desktop
# application, next to a minimal Qt Widgets program measured in the same run.
# Goals: start-up within 1.5 times the minimal program's, memory under 150 MB.
# Usage: bash bench/gui_startup.sh [build folder] [runs]   (offscreen unless QT_QPA_PLATFORM is set)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-7}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
cmake --build "$build" --target gui_probe_minimal gui_probe_varo varo-devgateway >/dev/null

work="$(mktemp -d)"
"$build/devgateway/varo-devgateway" serve --data "$work/gateway" --listen 127.0.0.1:0 >"$work/out" 2>/dev/null &
gateway_pid=$!
trap 'kill $gateway_pid 2>/dev/null || true; wait $gateway_pid 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 600); do grep -q '^VARO_CA_FILE=' "$work/out" && break; sleep 0.1; done
value() { sed -n "s/^$1=//p" "$work/out" | head -n1; }
export VARO_DEMO_ID="$(value VARO_DEMO_ID)" VARO_DEMO_PASSWORD="$(value VARO_DEMO_PASSWORD)"
gateway_args=(--gateway "$(value VARO_GATEWAY_URL)" --gateway-key "$(value VARO_GATEWAY_KEY)"
              --ca-file "$(value VARO_CA_FILE)")

field() { sed -n "s/^$1 //p"; }
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

minimal=() varo=() rss=()
for _ in $(seq 1 "$runs"); do
  out="$(BENCH_T0_NS=$(date +%s%N) "$build/tests/gui/gui_probe_minimal")"
  minimal+=("$(field first-paint-ms <<<"$out")")
  out="$(BENCH_T0_NS=$(date +%s%N) "$build/tests/gui/gui_probe_varo" "${gateway_args[@]}")"
  [[ "$(field signed-in <<<"$out")" == 1 ]] || { echo "gui_startup: sign-in failed" >&2; exit 1; }
  varo+=("$(field first-paint-ms <<<"$out")")
  rss+=("$(field rss-kb <<<"$out")")
done

m=$(printf '%s\n' "${minimal[@]}" | median)
v=$(printf '%s\n' "${varo[@]}" | median)
r=$(printf '%s\n' "${rss[@]}" | median)
ratio=$(awk -v v="$v" -v m="$m" 'BEGIN {printf "%.2f", v / m}')
mb=$(awk -v r="$r" 'BEGIN {printf "%.1f", r / 1024}')
printf '%-44s %10s\n' "minimal Qt Widgets window, first paint (ms)" "$m"
printf '%-44s %10s\n' "varo main window, first paint (ms)" "$v"
printf '%-44s %10s   (goal <= 1.50)\n' "ratio" "$ratio"
printf '%-44s %10s   (goal < 150)\n' "varo resident memory after sign-in (MB)" "$mb"
awk -v ratio="$ratio" -v mb="$mb" 'BEGIN {exit !(ratio <= 1.5 && mb < 150)}' \
  || { echo "gui_startup: goal missed" >&2; exit 1; }
