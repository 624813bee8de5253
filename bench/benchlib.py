"""Shared by the bench scripts: paired timings, peak memory, and the rows
of the table `make bench` ends with (see bench/results)."""
import os
import re
import statistics
import subprocess
import time


def warm(*paths):
    """Reads the files once, so every timed run finds them in the page cache."""
    for path in paths:
        with open(path, "rb") as f:
            while f.read(1 << 24):
                pass


def run_once(cmd, remove=()):
    """Wall seconds of one run of cmd (a list, or a string for sh -c); the files in `remove` are
    removed first, so each run writes a new file as the first one did."""
    for path in remove:
        if os.path.exists(path):
            os.remove(path)
    shell = isinstance(cmd, str)
    start = time.perf_counter()
    subprocess.run(cmd, shell=shell, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def paired(commands, runs=5, remove=()):
    """Runs the commands in turn, `runs` rounds after one round not counted; the median wall
    seconds of each, and of each command's ratio to the last one (the floor), pair by pair."""
    for cmd in commands:
        run_once(cmd, remove)
    times = [[] for _ in commands]
    for _ in range(runs):
        for k, cmd in enumerate(commands):
            times[k].append(run_once(cmd, remove))
    medians = [statistics.median(t) for t in times]
    ratios = [statistics.median(a / b for a, b in zip(t, times[-1])) for t in times]
    return medians, ratios


def peak_mib(cmd, remove=()):
    """The peak resident memory of cmd (a list) in MiB, as /usr/bin/time -v reports it."""
    for path in remove:
        if os.path.exists(path):
            os.remove(path)
    report = subprocess.run(["/usr/bin/time", "-v", *cmd], check=True, text=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE).stderr
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report)[1]) / 1024


def durable(cmd, out):
    """cmd, then the output made durable, as a save of this program is: for peers and floors."""
    return "{} && sync {}".format(" ".join(_quote(a) for a in cmd), _quote(out))


def _quote(arg):
    return "'" + arg.replace("'", "'\\''") + "'"


def add_row(item, figure, aim, peer="-", floor="-"):
    """A row of the closing table, when make bench collects one."""
    path = os.environ.get("KELVORA_BENCH_RESULTS")
    if not path:
        return
    with open(path, "a", encoding="utf-8") as out:
        fields = (str(f).replace("\t", " ").replace("\n", " ") or "-"
                  for f in (item, figure, aim, peer, floor))
        out.write("\t".join(fields) + "\n")
