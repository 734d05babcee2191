#!/usr/bin/env bash
# Sets everything up, starts the development gateway with a demo user and runs the client
# against it. The gateway stops when the client ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
# Only the two programs started here, and only what changed since the last start.
bash "$root/scripts/build.sh" varo varo-devgateway

gateway="$root/build/devgateway/varo-devgateway"
client="$root/build/src/app/varo"
data="$root/build/devgateway-data"
port="${VARO_GATEWAY_PORT:-0}"

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$gateway" serve --data "$data" --listen "127.0.0.1:$port" >"$out" &
gateway_pid=$!
stop_gateway() {
  kill "$gateway_pid" 2>/dev/null || true
  wait "$gateway_pid" 2>/dev/null || true
  rm -f "$out"
}
trap stop_gateway EXIT

# The first start makes the gateway's keys; wait for its settings lines.
for _ in $(seq 1 600); do
  grep -q '^VARO_CA_FILE=' "$out" && break
  kill -0 "$gateway_pid" 2>/dev/null || { echo "run: the development gateway did not start" >&2; exit 1; }
  sleep 0.1
done
grep -q '^VARO_CA_FILE=' "$out" || { echo "run: the development gateway did not answer" >&2; exit 1; }

value() { sed -n "s/^$1=//p" "$out" | head -n1; }
url="$(value VARO_GATEWAY_URL)"
key="$(value VARO_GATEWAY_KEY)"
ca="$(value VARO_CA_FILE)"

echo "Development gateway: $url (data in $data)"
echo "Demo user (test credentials of the local gateway only):"
echo "  identity number: $(value VARO_DEMO_ID)"
echo "  password:        $(value VARO_DEMO_PASSWORD)"
echo "  PIN:             $(value VARO_DEMO_PIN)"
echo "  birthday:        $(value VARO_DEMO_BIRTHDAY)"

"$client" --gateway "$url" --gateway-key "$key" --ca-file "$ca" "$@"
