#!/usr/bin/env python3
"""The report of a load run (run_load.sh): reads the run's folder and prints the server steps' times
against the 27.5 ms tick, each scripted player's view of the others (did it see each move, how far
the shown place was from where that player was), the numbered chat lines as each player got them
(exactly once and in order), resident memory at the start and the end, and what was dropped.
Exit status 1 when it found a fault, with each fault listed."""
import bisect
import glob
import os
import re
import sys

TICK_US = 27500
# A shown place is compared with the other player's own places over the time its datagrams may
# take to arrive and be smoothed: back 2 s (a lost datagram waits for the next one), 0.3 s ahead
# (extrapolation). The walk goes about 4 units a second; the smoothing eases within a unit or two.
WINDOW_BACK_MS = 2000
WINDOW_AHEAD_MS = 300
BOUND_UNITS = 3.0
SETTLE_MS = 4000  # after a player joins, before its view must show the others
MIN_OVERLAP_MS = 6000
# A player that leaves in order is gone at once; a vanished one after the transport's time-out of
# 1091 ticks of its 100 Hz clock (11 s), with room for a busy machine.
GIVE_UP_MS = {"clean": 5000, "vanished": 25000}


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1").splitlines()


class Peer:
    def __init__(self, name, lines):
        self.name = name
        self.self_t, self.self_xy = [], []
        self.views = {}  # (slot, name) -> [(t, x, y)]
        self.got = {}  # sender -> [n]
        self.sent = 0
        self.steps = None
        self.disconnected = False
        self.left = {}  # name -> when this player saw it leave (its slot empty)
        self.emptied = []  # (slot, name, when) of every slot this player saw emptied
        for line in lines:
            if line.startswith("peer: self "):
                _, _, t, x, y = line.split()
                self.self_t.append(int(t))
                self.self_xy.append((int(x) / 256, int(y) / 256))
            elif line.startswith("peer: view "):
                parts = line.split(" ", 6)
                key = (int(parts[3]), parts[6])
                self.views.setdefault(key, []).append((int(parts[2]), int(parts[4]) / 256, int(parts[5]) / 256))
            elif line.startswith("peer: msg "):
                m = re.search(r"seq (\S+) (\d+)", line)
                if m:
                    self.got.setdefault(m.group(1), []).append(int(m.group(2)))
            elif line.startswith("peer: sent "):
                self.sent = int(line.split()[2]) + 1
            elif line.startswith("peer: server steps "):
                f = line.split()
                self.steps = (int(f[3]), int(f[5]), int(f[8]), int(f[11]))
            elif line.startswith("peer: player ") and " state 0 at " in line:
                m = re.match(r"peer: player (\d+) '(.*)' state 0 at (\d+)", line)
                if m:
                    self.left.setdefault(m.group(2), int(m.group(3)))
                    self.emptied.append((int(m.group(1)), m.group(2), int(m.group(3))))
            elif line.startswith("peer: disconnected"):
                self.disconnected = True

    def span(self):
        return (self.self_t[0], self.self_t[-1]) if self.self_t else None

    def at(self, t):
        """Where this player was at the time t (between two of its own places), or None."""
        i = bisect.bisect_right(self.self_t, t)
        if i == 0 or i == len(self.self_t):
            return None
        t0, t1 = self.self_t[i - 1], self.self_t[i]
        (ax, ay), (bx, by) = self.self_xy[i - 1], self.self_xy[i]
        u = (t - t0) / (t1 - t0) if t1 > t0 else 0.0
        return ax + u * (bx - ax), ay + u * (by - ay)

    def distance(self, t, x, y):
        """How far a place is from this player's own walk near the time t (None: no walk known)."""
        lo = bisect.bisect_left(self.self_t, t - WINDOW_BACK_MS)
        hi = bisect.bisect_right(self.self_t, t + WINDOW_AHEAD_MS)
        if hi - lo < 2:
            return None
        best = None
        for i in range(lo, hi - 1):
            (ax, ay), (bx, by) = self.self_xy[i], self.self_xy[i + 1]
            dx, dy = bx - ax, by - ay
            length = dx * dx + dy * dy
            u = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
            d = ((ax + u * dx - x) ** 2 + (ay + u * dy - y) ** 2) ** 0.5
            best = d if best is None else min(best, d)
        return best


def percentile(values, share):
    v = sorted(values)
    return v[min(len(v) - 1, int(len(v) * share))] if v else 0


def lines_check(receiver, got, faults, out):
    """Each sender's numbered lines as a receiver got them: once each, in order, none missing."""
    total = 0
    for sender, ns in sorted(got.items()):
        total += len(ns)
        dups = len(ns) - len(set(ns))
        disorder = sum(1 for a, b in zip(ns, ns[1:]) if b < a)
        missing = sum(b - a - 1 for a, b in zip(ns, ns[1:]) if b > a + 1)
        if dups or disorder or missing:
            faults.append(f"{receiver}: lines of {sender}: {dups} twice, {disorder} out of order, {missing} missing")
    out.append(f"  {receiver:10} got {total} lines from {len(got)} players")


def main(work):
    faults = []
    churn = read(os.path.join(work, "churn.log"))
    start = int(churn[0].split()[1])
    end = next(int(l.split()[1]) for l in churn if l.startswith("end "))
    statuses = {l.split()[1]: int(l.split()[2]) for l in churn if l.startswith("status ")}
    leaves = {l.split()[2]: l.split()[3] for l in churn if l.startswith("churn ")}
    peers = {n: Peer(n, read(os.path.join(work, n + ".txt"))) for n in statuses}
    print(f"load report: {len(peers)} scripted players, {(end - start) / 1000:.0f} s of play, "
          f"{len(leaves)} changes of players")

    print("server steps (against the 27.5 ms tick):")
    for n in ("Srv", "SerSrv"):
        s = peers[n].steps if n in peers else None
        if s is None:
            faults.append(f"{n}: no step times")
            continue
        print(f"  {n:10} {s[0]} steps, median {s[1]} us, 99th percentile {s[2]} us, max {s[3]} us")
        if s[2] > TICK_US:
            faults.append(f"{n}: the 99th percentile of the server step ({s[2]} us) is over the tick")

    print("views of the other players (scripted players; distance in units from the other's own walk):")
    errors, now_errors = [], []
    pairs = seen = 0
    for v in peers.values():
        vspan = v.span()
        if vspan is None:
            if v.name.startswith("J"):
                print(f"  {v.name} was still waiting for a slot at the end")
            else:
                faults.append(f"{v.name}: never played")
            continue
        for s in peers.values():
            sspan = s.span()
            if s is v or sspan is None or v.name.startswith("Ser") != s.name.startswith("Ser"):
                continue
            lo, hi = max(vspan[0], sspan[0]) + SETTLE_MS, min(vspan[1], sspan[1])
            if hi - lo < MIN_OVERLAP_MS:
                continue
            pairs += 1
            samples = [p for (slot, name), ps in v.views.items() if name == s.name for p in ps if lo <= p[0] <= hi]
            if len({(x, y) for _, x, y in samples}) < 3:
                faults.append(f"{v.name} did not see {s.name} move ({len(samples)} views)")
                continue
            seen += 1
            pair_errors = [e for e in (s.distance(t, x, y) for t, x, y in samples) if e is not None]
            errors += pair_errors
            # medians: a player's process starved for a while on a busy machine shows stale places
            # for that while, which the report's percentiles show; a wrong view shows in most
            if pair_errors and percentile(pair_errors, 0.5) > BOUND_UNITS:
                faults.append(f"{v.name} sees {s.name} {percentile(pair_errors, 0.5):.2f} units off (median)")
            pair_now = [((p[0] - x) ** 2 + (p[1] - y) ** 2) ** 0.5 for p, (_, x, y) in
                        ((s.at(t), (t, x, y)) for t, x, y in samples) if p is not None]
            now_errors += pair_now
            if pair_now and percentile(pair_now, 0.5) > BOUND_UNITS:
                faults.append(f"{v.name} sees {s.name} {percentile(pair_now, 0.5):.2f} units from where it is (median)")
            # the numbered lines of the time both played: one every 2 s
            got = len([n for n in v.got.get(s.name, [])])
            due = (hi - lo) // 2000 - 2
            if got < due:
                faults.append(f"{v.name} got {got} lines of {s.name}, not the {due} or more it sent meanwhile")
    print(f"  {seen} of {pairs} pairs saw each other move; distance median {percentile(errors, 0.5):.2f}, "
          f"99th percentile {percentile(errors, 0.99):.2f}, max {max(errors, default=0):.2f} units "
          f"over {len(errors)} views (bound {BOUND_UNITS})")
    print(f"  against the other's place at the same moment: median {percentile(now_errors, 0.5):.2f}, "
          f"99th percentile {percentile(now_errors, 0.99):.2f}, max {max(now_errors, default=0):.2f} units")
    scripted = set(peers)
    for v in peers.values():
        others = [k for k in v.views if k[1] not in scripted]
        if v.name.startswith("Ser") or v.name in leaves or v.name.startswith("J"):
            continue
        moving = [k for k in others if len({(x, y) for _, x, y in v.views[k]}) >= 3]
        if len(moving) < 2:
            faults.append(f"{v.name} saw {len(moving)} of the windows' players move, not 2")
    for prog in ("gl", "mmx"):
        trace = read(os.path.join(work, prog + ".trace.txt"))
        places = {}
        got = {}
        for line in trace:
            if line.startswith("net pos: "):
                slot, x, y = line.split()[2:5]
                places.setdefault(slot, set()).add((x, y))
            elif line.startswith("net msg: "):
                m = re.search(r"seq (\S+) (\d+)", line)
                if m:
                    got.setdefault(m.group(1), []).append(int(m.group(2)))
            elif line.startswith("net results:"):
                faults.append(f"{prog}: the game ended under it")
        moving = sum(1 for p in places.values() if len(p) >= 3)
        print(f"  {prog:10} saw {moving} players move")
        if moving < 10:
            faults.append(f"{prog} saw only {moving} players move")
        peers[prog] = got

    print("numbered chat lines (guaranteed messages):")
    out = []
    for name, p in sorted(peers.items()):
        lines_check(name, p if isinstance(p, dict) else p.got, faults, out)
    print("\n".join(out))
    sent = sum(p.sent for p in peers.values() if isinstance(p, Peer))
    print(f"  {sent} lines sent in all")

    print("resident memory (kB), open files, threads at the start and the end:")
    mem = {}
    for line in read(os.path.join(work, "memory.log")):
        _, name, when, rss, fds, threads = line.split()
        mem.setdefault(name, {})[when] = (int(rss), int(fds), int(threads))
    for name, m in sorted(mem.items()):
        s, e = m.get("start"), m.get("end")
        if s and e:
            print(f"  {name:10} {s[0]:8} -> {e[0]:8} kB ({(e[0] - s[0]) * 100 / s[0]:+.1f} %), "
                  f"files {s[1]} -> {e[1]}, threads {s[2]} -> {e[2]}")
        else:
            r = s or e
            print(f"  {name:10} {r[0]:8} kB at the {'start' if s else 'end'}")

    print("dropped:")
    for relay in sorted(glob.glob(os.path.join(work, "relay*.txt"))):
        counts = [l for l in read(relay) if l.startswith("relay: passed")]
        print(f"  {os.path.basename(relay)[:-4]}: {counts[-1][7:] if counts else 'no counts'}")
    refused = glob.glob(os.path.join(work, "*.refused.*.log"))
    print(f"  {len(refused)} joins refused and tried again (a full game)")
    left_at = {l.split()[2]: int(l.split()[1]) for l in churn if l.startswith("churn ")}
    for name, how in leaves.items():
        gone = peers["Srv"].left.get(name)
        if gone is None:
            print(f"  {name} left ({how}); the server still kept its slot at the end, "
                  f"{(end - left_at[name]) / 1000:.0f} s later")
            if end - left_at[name] > GIVE_UP_MS[how]:
                faults.append(f"the server did not give up {name}'s slot ({how})")
            continue
        print(f"  {name} left ({how}); the server gave up its slot {(gone - left_at[name]) / 1000:.1f} s later")
        if gone - left_at[name] > GIVE_UP_MS[how]:
            faults.append(f"the server took {(gone - left_at[name]) / 1000:.1f} s to give up {name}'s slot ({how})")
    for name, p in peers.items():
        if not isinstance(p, Peer):
            continue
        want = 137 if leaves.get(name) == "vanished" else 0
        if statuses.get(name) != want:
            faults.append(f"{name} ended with status {statuses.get(name)}, not {want}")
        if p.disconnected and name not in ("Srv", "SerSrv"):
            faults.append(f"{name} was dropped from the game")
    print(f"  {sum(1 for p in peers.values() if isinstance(p, Peer) and p.disconnected)} players dropped by a server")
    # the windows' players never leave before the end: a slot of theirs emptied is a drop
    for slot, name, when in peers["Srv"].emptied:
        if name not in scripted and when < end:
            faults.append(f"the server dropped the window player '{name}' (slot {slot}) "
                          f"{(when - start) / 1000:.0f} s into the play")

    if faults:
        print("FAULTS:")
        for f in faults:
            print("  " + f)
        return 1
    print("load report: no fault")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
