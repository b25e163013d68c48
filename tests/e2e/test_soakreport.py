#!/usr/bin/env python3
"""The soak's judge (soakreport.py) on small made-up runs: what it calls flat and what a fault."""
import contextlib
import importlib.util
import io
import os
import tempfile
import unittest

_spec = importlib.util.spec_from_file_location(
    "soakreport", os.path.join(os.path.dirname(os.path.abspath(__file__)), "soakreport.py"))
soakreport = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(soakreport)

SAMPLES = 30  # one every 20 s, a demo ending every third sample


def run(rows, measure="resident", until=None, first=2, column=6):
    """Writes the samples as run_soak.sh does and judges them: (exit status, printed text)."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "soak-p.log"), "w") as f:
            for r in rows:
                f.write(" ".join(str(v) for v in r) + "\n")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = soakreport.main(folder, "p", first, column, measure, until)
    return status, out.getvalue()


def soak(hwm=lambda i: 100000, rss=lambda i: 90000 + (i % 3) * 1000, files=lambda i: 13,
         threads=lambda i: 5, heap=lambda demos: 1000000):
    """Samples of one program: seconds, resident, peak, files, threads, demos, joins, heap."""
    rows = []
    for i in range(SAMPLES):
        demos = i // 3
        rows.append([i * 20, rss(i), hwm(i), files(i), threads(i), demos, 0, heap(demos)])
    return rows


class SoakReport(unittest.TestCase):
    def test_memory(self):
        # (what, samples, measure, fault expected, text expected): the base is the first sample
        # with two demos ended (sample 6)
        cases = [
            ("flat", soak(), "resident", False, "+0.00 %"),
            ("peak 2.5 % up", soak(hwm=lambda i: 100000 if i < 25 else 102500), "resident", True,
             "the peak resident memory grew by 2.50 %"),
            ("peak 1.5 % up", soak(hwm=lambda i: 100000 if i < 25 else 101500), "resident", False,
             "+1.50 %"),
            ("peak up before the base", soak(hwm=lambda i: 90000 if i < 6 else 100000), "resident",
             False, "+0.00 %"),
            # a sanitizer's build: its resident memory grows on its own, its heap is what counts
            ("resident up, heap flat", soak(hwm=lambda i: 100000 + i * 1000), "heap", False,
             "heap in use: +0.00 %"),
            # heap points at demos 2..9: thirds of 8 are 2 points each: (1030000-1000000)/1000000
            ("heap 3 % up", soak(heap=lambda d: 1000000 if d < 8 else 1030000), "heap", True,
             "the heap in use grew by 3.00 %"),
            ("heap up, judged by resident", soak(heap=lambda d: 1000000 + d * 100000), "resident",
             False, "+0.00 %"),
        ]
        for what, rows, measure, fault, text in cases:
            with self.subTest(what):
                status, out = run(rows, measure)
                self.assertEqual(status, 1 if fault else 0, out)
                self.assertIn(text, out)

    def test_files_and_threads(self):
        demo_end = lambda i: i % 3 == 0  # the first sample of each demo's count
        cases = [
            ("a file left open", soak(files=lambda i: 13 if i < 24 else 14), "files left open"),
            ("a thread left behind", soak(threads=lambda i: 5 if i < 24 else 6), "threads left behind"),
            # the peak at each demo's end rises in the last third although the medians stay
            ("one more file at each late demo end",
             soak(files=lambda i: 15 if demo_end(i) and i >= 24 else 13), "files left open"),
            ("flat", soak(files=lambda i: 14 if demo_end(i) else 13,
                          threads=lambda i: 6 if demo_end(i) else 5), None),
        ]
        for what, rows, fault in cases:
            with self.subTest(what):
                status, out = run(rows)
                self.assertEqual(status, 1 if fault else 0, out)
                if fault:
                    self.assertIn(f"p: {fault}", out)
                else:
                    self.assertNotIn("left", out)

    def test_too_few_samples_fail(self):
        status, out = run(soak()[:8])
        self.assertEqual(status, 1)
        self.assertIn("too few to judge", out)

    def test_samples_after_until_are_not_judged(self):
        rows = soak(hwm=lambda i: 100000 if i < 25 else 110000)
        self.assertEqual(run(rows)[0], 1)
        status, out = run(rows, until=25 * 20)
        self.assertEqual(status, 0, out)


if __name__ == "__main__":
    unittest.main()
