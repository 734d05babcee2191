#!/usr/bin/env python3
"""Turns one Google Benchmark program's JSON report (run with repetitions, aggregates only) into
table rows: measure, anchor, ours, ratio, goal; tab-separated, figures as medians.

Usage: gbench_rows.py PROGRAM REPORT.json"""
import json
import sys


def medians(report):
    """name -> the median aggregate's entry (or the plain entry when run once)."""
    found = {}
    for entry in report["benchmarks"]:
        if entry.get("error_occurred"):
            continue
        # Drop the suffixes the options add: "/real_time", "/iterations:3".
        name = "/".join(part for part in entry.get("run_name", entry["name"]).split("/")
                        if part != "real_time" and not part.startswith("iterations:"))
        if entry.get("aggregate_name") == "median" or name not in found:
            found[name] = entry
    return found


def ms(entry, key="real_time"):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
    return entry[key] * scale


def row(measure, anchor, ours, goal, per=1.0, unit="ms"):
    ratio = ours / anchor / per if anchor > 0 else 0.0
    print(f"{measure}\t{anchor:.3g} {unit}\t{ours:.3g} {unit}\t{ratio:.2f}\t{goal}")


def rows(program, found):
    def get(name):
        if name not in found:
            sys.exit(f"gbench_rows: {program} reported no {name}")
        return found[name]

    if program == "kept_connection_bench":
        kept, fresh = get("BM_FiveRequestCommand_kept"), get("BM_FiveRequestCommand_per_request")
        row("5-request command, kept session vs one per request", ms(fresh), ms(kept), "<=1.00")
        row("connections per 5-request command", 1.0, kept["connections_per_command"], "<=1.00",
            unit="")
    elif program == "pki_key_search":
        row("save, key searched in 500 files vs key given", ms(get("BM_SaveWithKeyGiven")),
            ms(get("BM_SaveWithKeySearched")), "<=1.50")
    elif program == "subject_name_parse":
        for case in ("ManyPairs", "OneLongValue", "CommasWithoutPairs"):
            row(f"name parse {case}, per char at 80000 vs 800", ms(get(f"{case}/800")),
                ms(get(f"{case}/80000")), "<=2.00", per=100.0)
    elif program == "transport_bench":
        row("one request's client work, session key vs public key",
            ms(get("PublicKeyRequest")), ms(get("SessionKeyRequest")), "-")
    elif program == "ui_stall":
        worker, inline = get("BM_ApplicationRunWorker"), get("BM_ApplicationRunInline")
        row("longest UI stall, worker vs steps on the UI thread", inline["longest_stall_ms"],
            worker["longest_stall_ms"], "<=0.50")
    else:
        sys.exit(f"gbench_rows: no rows known for {program}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[2]) as report:
        rows(sys.argv[1], medians(json.load(report)))


if __name__ == "__main__":
    main()
