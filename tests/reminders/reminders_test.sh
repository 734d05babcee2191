#!/usr/bin/env bash
# varo-cli due end to end: a certificate made with openssl is recorded through `info`, then the
# clock is moved with faketime; notifications go to a test service on a private session bus.
set -euo pipefail
# The Debian packages python3-dbus, python3-gi and python3-icalendar, whatever python3 is first.
py=/usr/bin/python3
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
export TZ=Asia/Taipei FAKETIME_DONT_FAKE_MONOTONIC=1
mkdir -p "$HOME"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A certificate file of a self-made CA, valid for `days` from now.
make_pfx() {
  local name="$1" days="$2" serial="$3" dir="$work/fx"
  mkdir -p "$dir"
  [[ -f "$dir/ca.pem" ]] || openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/ca.key" \
    -out "$dir/ca.pem" -subj "/C=TW/O=Test CA/CN=Test Root" -days 3650 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout "$dir/$name.key" -out "$dir/$name.csr" \
    -subj "/C=TW/O=Test/CN=$name-00-00" 2>/dev/null
  openssl x509 -req -in "$dir/$name.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
    -set_serial "$serial" -days "$days" -out "$dir/$name.pem" 2>/dev/null
  printf 'Abcd1234!x' >"$dir/pw"
  openssl pkcs12 -export -in "$dir/$name.pem" -inkey "$dir/$name.key" -certfile "$dir/ca.pem" \
    -out "$work/$name.p12" -passout "file:$dir/pw"
}
record() { "$cli" info --pfx "$1" --pfx-password-file "$work/fx/pw" >/dev/null; }
# due at now + offset days: expects the state of the line and the exit status.
expect_due() {
  local offset="$1" state="$2" status="$3" out rc=0
  shift 3
  out="$(faketime -f "+${offset}d" "$cli" due "$@")" || rc=$?
  [[ "$out" == *"state=$state"* ]] || fail "+${offset}d $*: wanted $state, got: $out"
  ((rc == status)) || fail "+${offset}d $*: exit $rc, wanted $status"
}

make_pfx A123456789 400 0x1234AB
record "$work/A123456789.p12"
line="$("$cli" due)"
[[ "$line" == "path=$work/A123456789.p12 cn=A123456789-00-00 serial=1234AB notAfter="*" days=400 state=valid" ]] ||
  fail "line format: $line"
expect_due 0 valid 0             # 400 days left
expect_due 380 due 3             # 20
expect_due 398 due 3             # 2
expect_due 401 expired 3         # -1
expect_due 380 valid 0 --within 10
"$cli" --json due | "$py" -c 'import json,sys; c=json.load(sys.stdin)["certificates"][0]; assert c["days"]==400 and c["state"]=="valid", c' ||
  fail "json"
mkdir -p "$XDG_CONFIG_HOME/varo" && printf '[reminder]\nwithinDays=10\n' >"$XDG_CONFIG_HOME/varo/varo.conf"
expect_due 380 valid 0           # the setting is the default of --within
rm "$XDG_CONFIG_HOME/varo/varo.conf"
[[ "$(stat -c %a "$XDG_STATE_HOME/varo")/$(stat -c %a "$XDG_STATE_HOME/varo/certificates.json")" == 700/600 ]] ||
  fail "state file modes"
grep -q 'Abcd1234' "$XDG_STATE_HOME/varo/certificates.json" && fail "password in the record"

# The calendar: one event, an alarm per threshold, valid iCalendar.
"$cli" due --ics "$work/due.ics" >/dev/null || true
"$py" "$here/check_ics.py" "$work/due.ics" 1234AB 30,14,7,3,1 || fail "ics"

# Notifications: one per threshold, however often it runs.
notify_runs() {
  for offset in 380 380 381 386 398 398; do
    faketime -f "+${offset}d" "$cli" due --notify || true
  done
  cp "$VARO_TEST_NOTIFICATION_LOG" "$work/notes"
}
export -f notify_runs
export cli work
bash "$here/with_notification_bus.sh" bash -c notify_runs
count="$(wc -l <"$work/notes" 2>/dev/null || echo 0)"
((count == 3)) || fail "notifications: $count, wanted 3 (30, 14, 3)"
"$py" - "$work/notes" <<'PY' || fail "notification fields"
import json, sys
notes = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
for n in notes:
    assert n["app"] == "VARO" and n["icon"] == "varo" and "default" in n["actions"], n
    assert n["desktop-entry"] == "varo" and "A123456789-00-00" in n["body"], n
assert ["剩 20 天" in notes[0]["body"], "剩 14 天" in notes[1]["body"], "剩 2 天" in notes[2]["body"]] == [True] * 3, notes
PY
# No notification service at all: no error, the status still tells.
rc=0
err="$(DBUS_SESSION_BUS_ADDRESS=unix:path=$work/none faketime -f +390d "$cli" due --notify 2>&1)" || rc=$?
[[ -z "$err" && $rc == 3 ]] || fail "without a bus: exit $rc, $err"

# A file replaced by other bytes is not guessed at; a deleted file is missing.
make_pfx B123456789 20 0x99
cp "$work/B123456789.p12" "$work/A123456789.p12"
expect_due 0 changed 0
rm "$work/A123456789.p12"
expect_due 0 missing 0

((failures == 0)) && echo "reminders: all passed"
exit $((failures > 0))
