#!/usr/bin/env python3
"""The figures of a soak (run_soak.sh): for each program's samples (seconds, resident kB, peak
resident kB, open files, threads, demos ended, joins) from the end of its first rotation on.
Resident memory rises and falls as missions load: it is flat when its peak grew by less than 2 %
from then to the end (the medians of the first and last third of the samples are shown beside).
Open files and threads come and go too: one is left behind when the median of the last third of the
samples is higher than that of the first third.
  soakreport.py FOLDER NAME FIRST COLUMN [files-only]: the samples are FOLDER/soak-NAME.log, the
first rotation ends where COLUMN (6 demos, 7 joins) reaches FIRST; files-only judges files and
threads only (a client whose game ended meanwhile). Exit status 1 on a fault."""
import sys


def main(folder, name, first, column, files_only=False):
    rows = []
    with open(f"{folder}/soak-{name}.log") as f:
        for line in f:
            rows.append([int(v) for v in line.split()])
    after = [r for r in rows if first > 0 and r[column - 1] >= first]
    if len(after) < 3:
        print(f"{name}: {len(after)} samples after the first rotation: too few to judge")
        return 1
    base, last = after[0], after[-1]
    third = max(1, len(after) // 3)
    head, tail = after[:third], after[-third:]

    def median(rows, i):
        v = sorted(r[i] for r in rows)
        return v[len(v) // 2]

    rss0, rss1 = median(head, 1), median(tail, 1)
    files0, files1 = median(head, 3), median(tail, 3)
    threads0, threads1 = median(head, 4), median(tail, 4)
    growth = (last[2] - base[2]) * 100 / base[2]
    print(f"{name}: {last[5]} demos, {last[6]} joins in {last[0]} s; from {base[0]} s on: peak resident "
          f"{base[2]} -> {last[2]} kB ({growth:+.2f} %); resident (medians of the first and last third) "
          f"{rss0} -> {rss1} kB ({(rss1 - rss0) * 100 / rss0:+.2f} %), lowest {min(r[1] for r in after)}, "
          f"highest {max(r[1] for r in after)}; files {files0} -> {files1}, threads {threads0} -> {threads1}")
    faults = []
    if growth >= 2 and not files_only:
        faults.append(f"{name}: the peak resident memory grew by {growth:.2f} %")
    if files1 > files0:
        faults.append(f"{name}: files left open")
    if threads1 > threads0:
        faults.append(f"{name}: threads left behind")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), len(sys.argv) > 5))
