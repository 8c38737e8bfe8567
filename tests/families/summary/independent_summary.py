#!/usr/bin/python3
"""Figures of a project database computed apart from the program, for the
summary tests on real exports.

    independent_summary.py DATASET_DB

Counts, sums, the year histogram, the journal groups and the most cited
papers come from SQL aggregates and orderings; the author names from
splitting in Python. Prints one JSON object; the ranked journals are all of
them, as [title, issn, papers, citations].
"""
import json
import sqlite3
import sys

# Unicode White_Space.
WHITE_SPACE = set(map(chr, list(range(0x09, 0x0E)) + [0x20, 0x85, 0xA0, 0x1680] +
                      list(range(0x2000, 0x200B)) + [0x2028, 0x2029, 0x202F, 0x205F, 0x3000]))


def trim(text):
    start, end = 0, len(text)
    while start < end and text[start] in WHITE_SPACE:
        start += 1
    while end > start and text[end - 1] in WHITE_SPACE:
        end -= 1
    return text[start:end]


def ranked(entries):
    # Python's sort is stable: equal entries keep their first-seen order.
    return sorted(entries, key=lambda e: (-e[-2], -e[-1]))


def main():
    db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
    one = lambda q: db.execute(q).fetchone()[0]
    documents = one("SELECT COUNT(*) FROM papers")
    total = one("SELECT COALESCE(SUM(citation_count), 0) FROM papers")
    cited = one("SELECT COUNT(*) FROM papers WHERE citation_count >= 1")
    years = db.execute("SELECT publication_year, COUNT(*) FROM papers WHERE publication_year IS NOT NULL "
                       "GROUP BY publication_year ORDER BY publication_year").fetchall()
    growth = None
    if len(years) >= 2:
        (first, a), (last, b) = years[0], years[-1]
        growth = ((float(b) / float(a)) ** (1.0 / float(last - first)) - 1.0) * 100.0

    journals = [
        [title, issn, papers, citations]
        for title, issn, papers, citations in db.execute(
            "SELECT source_title, COALESCE(issn, ''), COUNT(*), COALESCE(SUM(citation_count), 0) FROM papers "
            "WHERE source_title IS NOT NULL GROUP BY source_title, COALESCE(issn, '') ORDER BY MIN(rowid)")
        if trim(title) != ""
    ]

    authors = {}
    for text, citations in db.execute("SELECT authors_raw, COALESCE(citation_count, 0) FROM papers "
                                      "WHERE authors_raw IS NOT NULL ORDER BY rowid"):
        for piece in text.split(";"):
            name = trim(piece)
            if name == "" or name == "[No author name available]":
                continue
            entry = authors.setdefault(name, [name, 0, 0])
            entry[1] += 1
            entry[2] += citations

    papers = db.execute(
        "SELECT title, COALESCE(authors_raw, ''), publication_year, COALESCE(source_title, ''), "
        "COALESCE(citation_count, 0) FROM papers ORDER BY COALESCE(citation_count, 0) DESC, rowid LIMIT 10"
    ).fetchall()

    print(json.dumps({
        "documents": documents,
        "yearMin": years[0][0] if years else None,
        "yearMax": years[-1][0] if years else None,
        "sources": len(journals),
        "authors": len(authors),
        "totalCitations": total,
        "averageCitations": float(total) / float(documents),
        "citedShare": float(cited) / float(documents) * 100.0,
        "annualGrowth": growth,
        "documentsPerYear": {str(y): n for y, n in years},
        "topPapers": [dict(zip(["title", "authors", "year", "journal", "citations"], p)) for p in papers],
        "topAuthors": [dict(zip(["author", "papers", "citations"], a)) for a in ranked(authors.values())[:10]],
        "journals": ranked(journals),
    }, ensure_ascii=False))


main()
