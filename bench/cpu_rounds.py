#!/usr/bin/env python3
"""Runs commands in interleaved rounds and prints each one's processor time (user + system, its
waited-for children included, from wait4) and peak resident set, as medians over the rounds.

  cpu_rounds.py ROUNDS REFERENCE_LABEL < COMMANDS

COMMANDS: one "LABEL<TAB>SHELL COMMAND" a line; a command without shell syntax runs without a
shell (sh -c otherwise). Every round runs every command once, in an order that turns and
reverses from round to round, after one warm-up round; the peak is
that of one more run under /usr/bin/time. The ratio beside each is the median of
the rounds' own ratios to REFERENCE_LABEL's run of the same round, so a machine whose speed
drifts moves both sides alike. Prints "LABEL<TAB>CPU_MS<TAB>RATIO<TAB>PEAK_MB" lines.
"""
import os
import shlex
import statistics
import subprocess
import sys
import tempfile


def argv_of(command):
    shell = any(c in command for c in "|;&<>$*?`")
    return ["sh", "-c", command] if shell else shlex.split(command)


def run(argv):
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=null, stderr=null)
        _, _, usage = os.wait4(process.pid, 0)
    process.returncode = 0
    return (usage.ru_utime + usage.ru_stime) * 1000


def peak_mb(argv):
    """The largest process's peak resident set under /usr/bin/time: a child forked from this
    python would count python's own pages (the kernel keeps the peak across exec)."""
    with tempfile.NamedTemporaryFile("r") as out, open(os.devnull, "wb") as null:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + argv,
                       stdin=subprocess.DEVNULL, stdout=null, stderr=null)
        return int(out.read().split()[-1]) / 1024


def main():
    rounds, reference = int(sys.argv[1]), sys.argv[2]
    commands = [line.rstrip("\n").split("\t", 1) for line in sys.stdin if line.strip()]
    labels = [label for label, _ in commands]
    cpu = {label: [] for label in labels}
    for number in range(rounds + 1):
        order = commands[number % len(commands):] + commands[:number % len(commands)]
        if number % 2:
            order.reverse()
        for label, command in order:
            ms = run(argv_of(command))
            if number > 0:
                cpu[label].append(ms)
    for label, command in commands:
        ratios = [a / b for a, b in zip(cpu[label], cpu[reference]) if b > 0]
        print(f"{label}\t{statistics.median(cpu[label]):.1f}\t"
              f"{statistics.median(ratios):.2f}\t{peak_mb(argv_of(command)):.1f}")


if __name__ == "__main__":
    main()
