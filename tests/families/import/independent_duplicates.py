#!/usr/bin/python3
"""Lists the duplicates of a Scopus CSV followed by a Web of Science
tab-delimited export, computed here without the program: a record repeats an
earlier one when its DOI (trimmed, lower-cased, one resolver or doi: prefix
removed) is the same, or, without a DOI, when its title key (standard level)
and year are. Prints "file<TAB>row" per duplicate, in file and row order."""
import csv
import io
import re
import sys

PREFIXES = ("https://doi.org/", "http://doi.org/", "https://dx.doi.org/", "http://dx.doi.org/", "doi:")


def norm_doi(text):
    d = text.strip().lower()
    for p in PREFIXES:
        if d.startswith(p):
            return d[len(p):].strip()
    return d


def title_key(title):
    t = title.replace("&", " and ").replace("+", " and ").lower()
    t = "".join(ch if ch.isalnum() else " " for ch in t)
    words = t.split()
    if words and words[0] == "the":
        words = words[1:]
    return " ".join(words)


def year_of(text):
    text = text.strip()
    return int(text) if re.fullmatch(r"[+-]?[0-9]+", text) else 0


def rows(path, delimiter, title_col, doi_col, year_col):
    with open(path, encoding="utf-8-sig", newline="") as f:
        data = f.read()
    reader = csv.reader(io.StringIO(data.replace("\r\n", "\n").replace("\r", "\n")), delimiter=delimiter)
    header = next(reader)
    lowered = [h.strip().lower() for h in header]
    ti, di, yi = lowered.index(title_col), lowered.index(doi_col), lowered.index(year_col)
    n = 0
    for record in reader:
        if not record:
            continue
        n += 1
        cell = lambda i: record[i].strip() if i < len(record) else ""
        yield n + 1, cell(ti), cell(di), cell(yi)


def main():
    scopus, wos = sys.argv[1], sys.argv[2]
    seen = set()
    for name, it in ((scopus.rsplit("/", 1)[-1], rows(scopus, ",", "title", "doi", "year")),
                     (wos.rsplit("/", 1)[-1], rows(wos, "\t", "ti", "di", "py"))):
        for row, title, doi, year in it:
            if not title:
                continue
            d = norm_doi(doi)
            key = "doi:" + d if d else "title:%s:%d" % (title_key(title), year_of(year))
            if key in seen:
                print("%s\t%d" % (name, row))
            else:
                seen.add(key)


if __name__ == "__main__":
    main()
