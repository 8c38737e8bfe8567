#!/usr/bin/python3
"""pandas.read_csv on a file, the best of N readings: pandas_read.py FILE [N] [--text]

With --text every cell is read as text and empty cells stay empty (no
numbers guessed, no missing-value markers), which is what the import does.
Prints "pandas <mode> best <ms> ms, <rows> rows"."""
import sys
import time

import pandas

path = sys.argv[1]
repeat = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2].isdigit() else 1
text = "--text" in sys.argv
best = float("inf")
for _ in range(repeat):
    start = time.perf_counter()
    if text:
        frame = pandas.read_csv(path, dtype=str, keep_default_na=False, encoding="utf-8")
    else:
        frame = pandas.read_csv(path, encoding="utf-8")
    best = min(best, (time.perf_counter() - start) * 1000)
    rows = len(frame)
    del frame
print(f"pandas {'text' if text else 'default'} best {best:.2f} ms, {rows} rows")
