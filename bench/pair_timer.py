#!/usr/bin/env python3
"""Times two whole processes side by side: A (ours) and B (the anchor) run in turn, A B A B ...,
and each figure's ratio A/B is taken pair by pair, so drift of a busy machine's speed cancels.

Per run: wall seconds (monotonic clock around spawn and reap), CPU seconds (user + system of the
reaped child, from wait4), peak resident memory and, when the program prints a line
"first-paint-ns N" (CLOCK_MONOTONIC), the time from spawn to that paint. The peak comes from
GNU time, which forks: a process spawned from here would inherit this interpreter's peak.

Usage: pair_timer.py RUNS 'COMMAND A' 'COMMAND B'   (shell words; no shell is started)
PAIR_TIMER_BEFORE='COMMAND' runs before every run, untimed (to reset state a command changes).
Prints one JSON object: per figure, the medians of A and B, the median of the pair ratios and
the pairs themselves."""
import json
import os
import shlex
import statistics
import subprocess
import tempfile
import sys
import time


def run_once(command):
    if before := os.environ.get("PAIR_TIMER_BEFORE"):
        subprocess.run(shlex.split(before), check=True)
    peak_file = tempfile.NamedTemporaryFile(mode="r", prefix="pair_timer.")
    argv = ["/usr/bin/time", "-f", "%M", "-o", peak_file.name, *command]
    read_end, write_end = os.pipe()
    actions = [(os.POSIX_SPAWN_DUP2, write_end, 1), (os.POSIX_SPAWN_CLOSE, read_end),
               (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)]
    start = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
    os.close(write_end)
    chunks = []
    while chunk := os.read(read_end, 65536):
        chunks.append(chunk)
    os.close(read_end)
    _, status, usage = os.wait4(pid, 0)
    end = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    figures = {"wall": (end - start) / 1e9, "cpu": usage.ru_utime + usage.ru_stime,
               "rss": int(peak_file.read().split()[-1]) * 1024, "exit": os.waitstatus_to_exitcode(status)}
    for line in b"".join(chunks).decode(errors="replace").splitlines():
        if line.startswith("first-paint-ns "):
            figures["paint"] = (int(line.split()[1]) - start) / 1e9
    return figures


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    runs = max(int(sys.argv[1]), 1)
    a, b = shlex.split(sys.argv[2]), shlex.split(sys.argv[3])
    run_once(a), run_once(b)  # warm-up: page cache, font cache
    pairs = [(run_once(a), run_once(b)) for _ in range(runs)]
    result = {"runs": runs, "exit_a": sorted({p[0]["exit"] for p in pairs}),
              "exit_b": sorted({p[1]["exit"] for p in pairs})}
    for key in ("wall", "cpu", "rss", "paint"):
        if not all(key in x and key in y for x, y in pairs):
            continue
        result[key] = {"a": statistics.median(x[key] for x, _ in pairs),
                       "b": statistics.median(y[key] for _, y in pairs),
                       "ratio": statistics.median(x[key] / y[key] for x, y in pairs if y[key] > 0),
                       "pairs": [[x[key], y[key]] for x, y in pairs]}
    print(json.dumps(result))


if __name__ == "__main__":
    main()
