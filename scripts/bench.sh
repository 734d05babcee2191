#!/usr/bin/env bash
# Builds Release into build-bench/, runs every benchmark beside its anchor in the same run and
# prints one table: measure, anchor, ours, ratio (ours/anchor, median of pair ratios or of
# medians), goal and whether it is met. Whole processes are timed in pairs, ours and the anchor
# in turn (bench/pair_timer.py). Absolute figures move with the machine's load; the ratios count.
# Usage: bash scripts/bench.sh [runs]   (default 7; VARO_BENCH_SKIP_GBENCH=1 skips bench/ programs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-7}"
build="$root/build-bench"
bash "$root/scripts/setup.sh"
bench="$root/bench"
source "$root/scripts/compiler-cache.sh"
gbench=(kept_connection_bench transport_bench pki_key_search subject_name_parse ui_stall)
[[ -n "${VARO_BENCH_SKIP_GBENCH:-}" ]] && gbench=()
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
targets=(varo varo-cli varo-devgateway bare_window "${gbench[@]}")
cmake --build "$build" -j"$(nproc)" $(printf -- '--target %s ' "${targets[@]}") >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- the development gateway on a free loopback port, its own data folder -----------------------
gateway="$build/devgateway/varo-devgateway"
"$gateway" serve --data "$work/gateway" --listen 127.0.0.1:0 >"$work/gateway.out" 2>"$work/gateway.log" &
pids+=($!)
for _ in $(seq 1 600); do grep -qs '^VARO_CA_FILE=' "$work/gateway.out" && break; sleep 0.1; done
value() { sed -n "s/^$1=//p" "$work/gateway.out" | head -n1; }
[[ -n "$(value VARO_CA_FILE)" ]] || { echo "bench: the development gateway did not start" >&2; exit 1; }
url="$(value VARO_GATEWAY_URL)"
id="$(value VARO_DEMO_ID)"
export VARO_GATEWAY_URL="$url" VARO_GATEWAY_KEY="$(value VARO_GATEWAY_KEY)" VARO_CA_FILE="$(value VARO_CA_FILE)"
value VARO_DEMO_PASSWORD >"$work/password"
value VARO_DEMO_PIN >"$work/pin"
birthday="$(value VARO_DEMO_BIRTHDAY)"
# The desktop client's single-instance socket and remembered values stay in the work folder.
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"

cli="$build/bin/varo-cli"
rows="$work/rows.tsv"
# row MEASURE ANCHOR OURS RATIO GOAL
row() { printf '%s\t%s\t%s\t%s\t%s\n' "$@" >>"$rows"; }
# figure JSON FIGURE FIELD [scale]: one number from pair_timer's report
figure() {
  python3 -c 'import json,sys; r=json.loads(sys.argv[1]); print(f"{r[sys.argv[2]][sys.argv[3]]*float(sys.argv[4]):.3g}")' \
    "$1" "$2" "$3" "${4:-1}"
}
pair() { python3 "$bench/pair_timer.py" "$runs" "$1" "$2"; }
# pair_rows LABEL JSON FIGURE... : one row per figure (wall, cpu, paint in ms; rss in MB)
pair_rows() {
  local label="$1" json="$2" f scale unit goal
  shift 2
  for f in "$@"; do
    goal="${f#*:}" f="${f%%:*}"
    [[ "$goal" == "$f" ]] && goal="-"
    case "$f" in rss) scale=9.5367e-7 unit=MB ;; *) scale=1000 unit=ms ;; esac
    row "$label, $f" "$(figure "$json" "$f" b "$scale") $unit" "$(figure "$json" "$f" a "$scale") $unit" \
      "$(figure "$json" "$f" ratio)" "$goal"
  done
}
requests() { grep -c '^varo-devgateway: POST' "$work/gateway.log" || true; }

echo "bench: measuring, $runs pairs per row ..." >&2

# --- varo-cli against its command-line anchors -------------------------------------------------
pair_rows "varo-cli --help vs openssl version" "$(pair "$cli --help" "openssl version")" wall cpu rss

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 30 \
  -subj "/CN=$id-00" 2>/dev/null
printf 'Bench-pass1\n' >"$work/pfx-password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
  -passout "file:$work/pfx-password"
pair_rows "varo-cli info vs openssl pkcs12 -info" \
  "$(pair "$cli info --pfx $work/cert.p12 --pfx-password-file $work/pfx-password" \
    "openssl pkcs12 -info -noout -in $work/cert.p12 -passin file:$work/pfx-password")" wall cpu rss

# curl: as many POSTs as `status` sends, to the same operations, on one connection. Wall time is
# left out: the gateway's answers to curl's bodies are refusals that cost it less work.
status=("$cli" status --id "$id" --password-file "$work/password")
before="$(requests)"
"${status[@]}" >/dev/null
operations=$(tail -n +$((before + 1)) "$work/gateway.log" | sed -n 's/^varo-devgateway: POST \([^ ]*\).*/\1/p')
head -c 256 /dev/urandom | base64 -w0 >"$work/body"
curl_cmd="curl -s --cacert $VARO_CA_FILE"
first=1
for op in $operations; do
  ((first)) || curl_cmd+=" --next --cacert $VARO_CA_FILE -s"
  curl_cmd+=" -o /dev/null --data-binary @$work/body ${url}${op}"
  first=0
done
pair_rows "varo-cli status vs curl, $(wc -w <<<"$operations") POSTs on one connection" \
  "$(pair "${status[*]}" "$curl_cmd")" cpu rss

# --- round trips: 50 ms through a loopback delay proxy against the physical limit --------------
# The limit: the same command's time without delay plus one round trip each for TCP, the TLS 1.3
# handshake and every request.
rtt_ms=50
gateway_port="${url#https://127.0.0.1:}" gateway_port="${gateway_port%%/*}"
python3 -u "$bench/delay_proxy.py" "$gateway_port" "$rtt_ms" >"$work/proxy.out" &
pids+=($!)
for _ in $(seq 1 100); do grep -qs '^PORT ' "$work/proxy.out" && break; sleep 0.1; done
proxy_url="${url/127.0.0.1:$gateway_port/127.0.0.1:$(sed -n 's/^PORT //p' "$work/proxy.out")}"
round_trip_row() {
  local name="$1" command="$2" before count json limit delayed ratio
  before="$(requests)"
  eval "${PAIR_TIMER_BEFORE:-true}"
  $command >/dev/null
  count=$(($(requests) - before))
  json="$(pair "env VARO_GATEWAY_URL=$proxy_url $command" "$command")"
  # Pair by pair: the delayed run against the undelayed one plus the round trips.
  read -r limit delayed ratio < <(python3 -c '
import json, statistics, sys
pairs = json.loads(sys.argv[1])["wall"]["pairs"]
extra = (2 + int(sys.argv[2])) * float(sys.argv[3]) / 1000
print(statistics.median(b + extra for _, b in pairs) * 1000, statistics.median(a for a, _ in pairs) * 1000,
      statistics.median(a / (b + extra) for a, b in pairs))' "$json" "$count" "$rtt_ms")
  row "$name at ${rtt_ms} ms round trip ($count requests), wall" "$(printf '%.0f ms' "$limit")" \
    "$(printf '%.0f ms' "$delayed")" "$(printf '%.2f' "$ratio")" "<=1.10"
}
round_trip_row "varo-cli status" "${status[*]}"
# apply: the demo user is made due for a certificate again before each run (not timed).
export PAIR_TIMER_BEFORE="sh -c 'rm -f $work/new.p12; $gateway set-status --data $work/gateway --id $id --status 10 >/dev/null 2>&1'"
round_trip_row "varo-cli apply" "$cli apply --id $id --password-file $work/password --pin-file $work/pin --birthday $birthday --pfx-password-file $work/pfx-password --out $work/new.p12 --accept-agreement"
unset PAIR_TIMER_BEFORE

# --- the desktop window against a bare Qt window with the same text and font -------------------
# Both end at their first paint, so their CPU time is the CPU spent up to it: the steadier figure
# on a busy machine.
varo_window="env VARO_FIRST_PAINT_EXIT=1 $build/src/app/varo --gateway $url --gateway-key $VARO_GATEWAY_KEY --ca-file $VARO_CA_FILE"
bare_window="env VARO_FIRST_PAINT_EXIT=1 $build/bench/bare_window"
pair_rows "varo window vs bare Qt window (offscreen)" \
  "$(QT_QPA_PLATFORM=offscreen pair "$varo_window" "$bare_window")" paint:'<=1.20' cpu rss:'<=1.50'
if command -v xvfb-run >/dev/null; then
  json="$(QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" \
    python3 "$bench/pair_timer.py" "$runs" "$varo_window" "$bare_window")"
  pair_rows "varo window vs bare Qt window (X11, Xvfb)" "$json" paint:'<=1.20' cpu rss:'<=1.50'
fi

# --- the Google Benchmark programs, each with the anchor it carries ----------------------------
for program in "${gbench[@]}"; do
  repetitions="$runs"
  [[ "$program" == ui_stall ]] && repetitions=1
  "$build/bench/$program" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$work/$program.json" 2>/dev/null
  python3 "$bench/gbench_rows.py" "$program" "$work/$program.json" >>"$rows" ||
    row "$program" "-" "failed" "-" "-"
done

# --- the table -----------------------------------------------------------------------------------
awk -F'\t' '
  function met(ratio, goal) {
    if (goal == "-") return "-"
    return (ratio + 0 <= substr(goal, 3) + 0) ? "met" : "NOT MET"
  }
  BEGIN { printf "%-62s %12s %12s %7s %7s  %s\n", "measure", "anchor", "ours", "ratio", "goal", "" }
  { printf "%-62s %12s %12s %7s %7s  %s\n", $1, $2, $3, $4, $5, met($4, $5) }' "$rows"
