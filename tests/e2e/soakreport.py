#!/usr/bin/env python3
"""The figures of a soak (run_soak.sh): for each program's samples (seconds, resident kB, peak
resident kB, open files, threads, demos ended, joins, heap bytes in use at the last of these) from
the end of its first rotation on. Memory is judged by one measure, named in the report:
- resident: resident memory rises and falls as missions load: it is flat when its peak grew by
  less than 2 % from then to the end (the medians of the first and last third of the samples are
  shown beside);
- heap (a sanitizer's build, whose resident memory also holds the sanitizer's own books, which grow
  on their own): the heap in use at each demo's end (or join), the same places of the rotation each
  time: it is flat when the highest of the last third of them is less than 2 % above the highest of
  the first third.
Resident memory is shown either way. Open files and threads come and go too: one is left behind
when the median of the last third of the samples is higher than that of the first third, or when
the most open at the end of a demo (or at a join) in the last third is higher than in the first
third: those are the same places of the rotation each time.
  soakreport.py FOLDER NAME FIRST COLUMN MEASURE [UNTIL]: the samples are FOLDER/soak-NAME.log, the
first rotation ends where COLUMN (6 demos, 7 joins) reaches FIRST; MEASURE is resident or heap; the
samples judged are those before UNTIL (seconds: a network game whose changes of map ended then),
and each join is shown. Exit status 1 on a fault."""
import sys


def median(rows, i):
    v = sorted(r[i] for r in rows)
    return v[len(v) // 2]


def thirds(rows):
    third = max(1, len(rows) // 3)
    return rows[:third], rows[-third:]


def heap_points(after, column):
    """The heap in use at each demo's end (join) from the first judged one on, in their order."""
    points = {}
    for r in after:
        points[r[column - 1]] = r[7]
    return [points[k] for k in sorted(points)]


def main(folder, name, first, column, measure, until=None):
    rows = []
    with open(f"{folder}/soak-{name}.log") as f:
        for line in f:
            rows.append([int(v) for v in line.split()])
    judged = [r for r in rows if until is None or r[0] < until]
    after = [r for r in judged if first > 0 and r[column - 1] >= first]
    if len(after) < 3:
        print(f"{name}: {len(after)} samples after the first rotation: too few to judge")
        return 1
    base, last = after[0], after[-1]
    head, tail = thirds(after)
    # the samples taken as a demo ended or a join was made
    events = [r for prev, r in zip(after, after[1:]) if r[column - 1] > prev[column - 1]]

    rss0, rss1 = median(head, 1), median(tail, 1)
    files0, files1 = median(head, 3), median(tail, 3)
    threads0, threads1 = median(head, 4), median(tail, 4)
    growth = (last[2] - base[2]) * 100 / base[2]
    heaps = heap_points(after, column)
    heap_head, heap_tail = thirds(heaps)
    heap_growth = (max(heap_tail) - max(heap_head)) * 100 / max(max(heap_head), 1)
    print(f"{name}: {last[5]} demos, {last[6]} joins in {last[0]} s; from {base[0]} s on: resident "
          f"{base[1]} -> {last[1]} kB, peak resident {base[2]} -> {last[2]} kB ({growth:+.2f} %); "
          f"resident (medians of the first and last third) {rss0} -> {rss1} kB "
          f"({(rss1 - rss0) * 100 / rss0:+.2f} %), lowest {min(r[1] for r in after)}, highest "
          f"{max(r[1] for r in after)}; files {files0} -> {files1}, threads {threads0} -> {threads1}; "
          f"at the start of the run {rows[0][3]} files, {rows[0][4]} threads, at its end {rows[-1][3]} "
          f"files, {rows[-1][4]} threads")
    print(f"  heap in use at the {'joins' if column == 7 else 'ends of demos'}: {heaps[0] / 1e6:.2f} -> "
          f"{heaps[-1] / 1e6:.2f} MB, highest of the first and last third {max(heap_head) / 1e6:.2f} -> "
          f"{max(heap_tail) / 1e6:.2f} MB ({heap_growth:+.2f} %)")
    judged_growth = heap_growth if measure == "heap" else growth
    print(f"  memory judged by the {'heap in use' if measure == 'heap' else 'peak resident memory'}: "
          f"{judged_growth:+.2f} %")
    if until is not None:
        for r in [base] + events:
            print(f"  join {r[6]} at {r[0]} s: resident {r[1]} kB, peak {r[2]} kB, heap {r[7] / 1e6:.2f} MB, "
                  f"{r[3]} files, {r[4]} threads")
    elif events:
        print(f"  at the end of each demo: files {' '.join(str(r[3]) for r in events)}; threads "
              f"{' '.join(str(r[4]) for r in events)}")
    faults = []
    if judged_growth >= 2:
        what = "heap in use" if measure == "heap" else "peak resident memory"
        faults.append(f"{name}: the {what} grew by {judged_growth:.2f} %")
    early, late = thirds(events) if events else ([base], [last])
    if files1 > files0 or max(r[3] for r in late) > max(r[3] for r in early):
        faults.append(f"{name}: files left open")
    if threads1 > threads0 or max(r[4] for r in late) > max(r[4] for r in early):
        faults.append(f"{name}: threads left behind")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5],
                  int(sys.argv[6]) if len(sys.argv) > 6 else None))
