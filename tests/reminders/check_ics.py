#!/usr/bin/env python3
"""Parses an iCalendar file and checks one event per expected serial with the alarms given."""
import sys

import icalendar

path, serials, alarms = sys.argv[1], sys.argv[2].split(","), sorted(int(d) for d in sys.argv[3].split(","))
raw = open(path, "rb").read()
lines = raw.split(b"\r\n")
assert lines[-1] == b"", "ends in CRLF"
assert all(len(line) <= 75 for line in lines), "folded at 75 octets"
assert b"\n" not in raw.replace(b"\r\n", b""), "bare LF"
calendar = icalendar.Calendar.from_ical(raw)
events = [c for c in calendar.walk("VEVENT")]
assert len(events) == len(serials), f"{len(events)} events"
for event in events:
    assert event.get("UID") and event.get("DTSTAMP") and event.get("DTSTART")
    assert any(s in str(event.get("DESCRIPTION")) for s in serials), event.get("DESCRIPTION")
    got = sorted(-a.get("TRIGGER").dt.days for a in event.walk("VALARM"))
    assert got == alarms, got
print("ics ok:", len(events), "events")
