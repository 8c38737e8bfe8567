#!/usr/bin/python3
"""bibtexparser on a file, the best of N readings: bibtexparser_read.py FILE [N]

Prints "bibtexparser best <ms> ms, <entries> entries"."""
import sys
import time

import bibtexparser

path = sys.argv[1]
repeat = int(sys.argv[2]) if len(sys.argv) > 2 else 1
best = float("inf")
for _ in range(repeat):
    start = time.perf_counter()
    with open(path, encoding="utf-8-sig") as f:
        database = bibtexparser.load(f)
    best = min(best, (time.perf_counter() - start) * 1000)
print(f"bibtexparser best {best:.2f} ms, {len(database.entries)} entries")
