#!/usr/bin/env python3
"""Times commands in turns (A, B, C, A, B, C, ...) so that a change in the
machine's load falls on all of them alike, and writes each command's wall
times in seconds as JSON: {"NAME": [t, ...], ...}.

  alternate_runs.py RUNS WARMUP OUT.json NAME=COMMAND [NAME=COMMAND ...]

COMMAND is split into words by the shell's rules (shlex) and run without a
shell, its output discarded; a command that fails stops the script.
"""
import json
import shlex
import subprocess
import sys
import time


def run_once(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    runs, warmup, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    commands = []
    for spec in sys.argv[4:]:
        name, _, command = spec.partition("=")
        commands.append((name, shlex.split(command)))
    times = {name: [] for name, _ in commands}
    for turn in range(warmup + runs):
        for name, argv in commands:
            seconds = run_once(argv)
            if turn >= warmup:
                times[name].append(seconds)
    with open(out, "w") as f:
        json.dump(times, f)


if __name__ == "__main__":
    main()
