#!/usr/bin/python3
"""Copies a generated Scopus-style CSV, giving every journal one ISSN of its
own instead of a different ISSN on every record:
    tie_issns_to_journals.py IN.csv OUT.csv
The generated file is the worst case for journal lookups (every record its
own journal group); real exports repeat their journals, and this copy does
too (the generator's 800 titles become 800 groups), so that how memory grows
with the records can be told apart from how it grows with the journals."""
import csv
import hashlib
import sys

csv.field_size_limit(1 << 30)
with open(sys.argv[1], encoding="utf-8-sig", newline="") as src, \
        open(sys.argv[2], "w", encoding="utf-8", newline="") as out:
    rows = csv.reader(src)
    header = next(rows)
    title, issn = header.index("Source title"), header.index("ISSN")
    out.write("\ufeff")
    writer = csv.writer(out, lineterminator="\r\n")
    writer.writerow(header)
    for row in rows:
        digest = int(hashlib.sha1(row[title].encode()).hexdigest(), 16)
        row[issn] = f"{digest % 10**8:08d}"
        writer.writerow(row)
