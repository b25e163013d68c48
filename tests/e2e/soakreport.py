#!/usr/bin/env python3
"""The figures of a soak (run_soak.sh): for each program's samples (seconds, resident kB, peak
resident kB, open files, threads, demos ended, joins) from the end of its first rotation on.
Memory is flat when the peak resident memory grew by less than 2 % from then to the end (the
resident memory itself rises and falls as missions load); a file or thread is left behind when the
fewest open in the last third of the samples are more than the fewest in the first third.
  soakreport.py FOLDER NAME FIRST COLUMN: the samples are FOLDER/soak-NAME.log, the first
rotation ends where COLUMN (5 demos, 6 joins) reaches FIRST. Exit status 1 on a fault."""
import sys


def main(folder, name, first, column):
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
    files0, files1 = min(r[3] for r in after[:third]), min(r[3] for r in after[-third:])
    threads0, threads1 = min(r[4] for r in after[:third]), min(r[4] for r in after[-third:])
    growth = (last[2] - base[2]) * 100 / base[2]
    print(f"{name}: {last[5]} demos, {last[6]} joins in {last[0]} s; from {base[0]} s on: peak resident "
          f"{base[2]} -> {last[2]} kB ({growth:+.2f} %), resident {base[1]} -> {last[1]} kB "
          f"(lowest {min(r[1] for r in after)}, highest {max(r[1] for r in after)}), "
          f"files {files0} -> {files1}, threads {threads0} -> {threads1}")
    faults = []
    if growth >= 2:
        faults.append(f"{name}: the peak resident memory grew by {growth:.2f} %")
    if files1 > files0:
        faults.append(f"{name}: files left open")
    if threads1 > threads0:
        faults.append(f"{name}: threads left behind")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])))
