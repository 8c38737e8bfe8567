"""The peer: openpyxl in read-only mode reading the same first sheet into
lists of cell values, N times; prints the best and median time."""
import statistics
import sys
import time

import openpyxl


def read(path):
    wb = openpyxl.load_workbook(path, read_only=True, data_only=True)
    ws = wb.worksheets[0]
    rows = [list(r) for r in ws.iter_rows(values_only=True)]
    wb.close()
    return rows


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        rows = read(path)
        times.append((time.perf_counter() - start) * 1000)
    times.sort()
    print(f"openpyxl best {times[0]:.1f} ms  median {statistics.median(times):.1f} ms"
          f"  ({len(rows)} rows read, {runs} runs)")


main()
