#!/usr/bin/env bash
# Runs a command on a private session bus with the test notification service, which logs each
# notification as one line to $VARO_TEST_NOTIFICATION_LOG.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bus_dir="$(mktemp -d)"
trap 'rm -rf "$bus_dir"' EXIT
export VARO_TEST_NOTIFICATION_LOG="$bus_dir/notes" here
dbus-run-session -- bash -c '
  /usr/bin/python3 "$here/notification_server.py" "$VARO_TEST_NOTIFICATION_LOG" &
  server=$!
  for _ in $(seq 100); do [[ -f "$VARO_TEST_NOTIFICATION_LOG.ready" ]] && break; sleep 0.1; done
  rc=0
  "$@" || rc=$?
  kill "$server"
  exit "$rc"' bash "$@"
