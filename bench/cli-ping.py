#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
"""quorvane-ping against fping, in the network bench/routed-lan.sh builds.

- the 254 hosts of 10.50.2.0/24 (26 answer, 228 silent): quorvane-ping -t 3000
  against fping -q -t 3000 -r 0, over a raw socket (as root), a ping socket
  (as nobody, ping sockets granted to its group) and the echo helper (as
  nobody without ping sockets, the helper installed beside the program);
- 1,000 loopback hosts 127.1.x.y: against fping -c1 -q -i0 (raw, ping socket);
- start to first request sent: from just before the program is started to the
  first echo request that reaches 127.0.0.1 (a raw socket of this process sees
  it arrive on loopback), against fping's, for the same one-host list.

usage: routed-lan.sh python3 cli-ping.py PREFIX [RUNS]  (as root; PREFIX holds
bin/quorvane-ping and libexec/quorvane/quorvane-icmp-helper)
"""
import os
import select
import socket
import statistics
import subprocess
import sys
import tempfile
import time

prefix = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
program = os.path.join(prefix, "bin", "quorvane-ping")
nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
ping_range = "/proc/sys/net/ipv4/ping_group_range"


def set_ping_group(value):
    with open(ping_range, "w") as f:
        f.write(value)


def write_list(path, addresses, aliases):
    with open(path, "w") as f:
        for a in addresses:
            f.write(f"h{a} : {a}\r\n" if aliases else a + "\n")
    os.chmod(path, 0o644)


def timed(command, expect):
    start = time.monotonic()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    ms = (time.monotonic() - start) * 1000
    failed = done.returncode != expect
    if failed:
        print(f"  {' '.join(command[-4:])}: exit {done.returncode}, not {expect}: {done.stderr.decode()[:200]}")
    return ms, failed


def first_request_ms(command):
    """From just before starting the command to the first echo request seen on loopback."""
    raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
    while select.select([raw], [], [], 0)[0]:
        raw.recv(2048)
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = None
    deadline = start + 5
    while seen is None and time.monotonic() < deadline:
        if select.select([raw], [], [], 0.5)[0]:
            packet = raw.recv(2048)
            header = (packet[0] & 0x0F) * 4
            if len(packet) > header and packet[header] == 8:
                seen = time.monotonic()
    child.wait(timeout=30)
    raw.close()
    return None if seen is None else (seen - start) * 1000


def compare(title, columns, fping_command, fping_expect, goal):
    """columns: (name, command, expect, ping group range)."""
    print(f"\n{title}: {runs} runs (milliseconds per whole run)")
    times = {name: [] for name, *_ in columns}
    times["fping"] = []
    failures = {name: 0 for name in times}
    for r in range(runs):
        row = [str(r + 1)]
        for name, command, expect, group in columns:
            set_ping_group(group)
            ms, failed = timed(command, expect)
            times[name].append(ms)
            failures[name] += failed
            row.append(f"{ms:.1f}")
        set_ping_group("1 0")
        ms, failed = timed(fping_command, fping_expect)
        times["fping"].append(ms)
        failures["fping"] += failed
        row.append(f"{ms:.1f}")
        row += [f"{times[name][-1] / ms:.3f}" for name, *_ in columns]
        print("  " + " | ".join(row))
    print("  columns: run | " + " | ".join(n for n, *_ in columns) + " | fping | " +
          " | ".join(f"{n}/fping" for n, *_ in columns))
    fping_median = statistics.median(times["fping"])
    for name, *_ in columns:
        ratio = statistics.median(t / f for t, f in zip(times[name], times["fping"]))
        verdict = "MET" if ratio <= goal and failures[name] == 0 else "MISSED"
        print(f"RESULT {title} over the {name}: quorvane-ping {statistics.median(times[name]):.1f} ms, "
              f"fping {fping_median:.1f} ms, median ratio {ratio:.3f} (goal <= {goal}): {verdict}"
              + (f" ({failures[name]} failed runs)" if failures[name] else ""))


def main():
    work = tempfile.mkdtemp()
    os.chmod(work, 0o755)
    lan = [f"10.50.2.{k}" for k in range(1, 255)]
    loop = [f"127.1.{k // 250}.{k % 250 + 1}" for k in range(1000)]
    paths = {}
    for name, addresses, aliases in [("lan.txt", lan, True), ("lan-fping.txt", lan, False),
                                     ("loop.txt", loop, True), ("loop-fping.txt", loop, False),
                                     ("one.txt", ["127.0.0.1"], True), ("one-fping.txt", ["127.0.0.1"], False)]:
        paths[name] = os.path.join(work, name)
        write_list(paths[name], addresses, aliases)
    everyone = "0 2147483647"
    compare("quorvane-ping 254 hosts (228 silent)", [
        ("raw socket", [program, "-t", "3000", "-f", paths["lan.txt"]], 1, "1 0"),
        ("ping socket", nobody + [program, "-t", "3000", "-f", paths["lan.txt"]], 1, everyone),
        ("echo helper", nobody + [program, "-t", "3000", "-f", paths["lan.txt"]], 1, "1 0"),
    ], ["fping", "-q", "-t", "3000", "-r", "0", "-f", paths["lan-fping.txt"]], 1, 1.0)
    compare("quorvane-ping 1000 loopback hosts", [
        ("raw socket", [program, "-f", paths["loop.txt"]], 0, "1 0"),
        ("ping socket", nobody + [program, "-f", paths["loop.txt"]], 0, everyone),
    ], ["fping", "-c1", "-q", "-i0", "-f", paths["loop-fping.txt"]], 0, 1.0)

    print(f"\nquorvane-ping start to first request sent: {runs * 3} runs each (milliseconds)")
    set_ping_group("1 0")
    ours, theirs = [], []
    for _ in range(runs * 3):
        ours.append(first_request_ms([program, "-f", paths["one.txt"]]))
        theirs.append(first_request_ms(["fping", "-c1", "-q", "-f", paths["one-fping.txt"]]))
    if None in ours or None in theirs:
        print("RESULT quorvane-ping start to first request: MISSED (a request was not seen)")
    else:
        print("  quorvane-ping: " + " ".join(f"{t:.2f}" for t in ours))
        print("  fping:         " + " ".join(f"{t:.2f}" for t in theirs))
        ratio = statistics.median(ours) / statistics.median(theirs)
        print(f"RESULT quorvane-ping start to first request sent: {statistics.median(ours):.2f} ms, fping "
              f"{statistics.median(theirs):.2f} ms, ratio {ratio:.3f} (goal <= 1.5): "
              f"{'MET' if ratio <= 1.5 else 'MISSED'}")


main()
