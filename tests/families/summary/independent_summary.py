#!/usr/bin/python3
"""Figures of a project database computed apart from the program, for the
summary tests on real exports.

    independent_summary.py DATASET_DB

Counts, sums, the year histogram and the most cited papers come from SQL
aggregates and orderings; the author names and the journal groups from
Python's own splitting and keying. Prints one JSON object; the ranked
journals are all of them, as [title, ISSNs most papers first, papers,
citations].
"""
import json
import re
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


WHITE = "[" + re.escape("".join(sorted(WHITE_SPACE))) + "]+"
BIBTEX_AND = re.compile(WHITE + "and" + WHITE, re.IGNORECASE)
PARTICLES = {"al", "bin", "da", "das", "de", "del", "della", "den", "der", "di", "do", "dos", "du", "e", "el",
             "ibn", "la", "le", "van", "von", "ten", "ter", "y", "zu"}
SUFFIXES = {"Jr.", "Jr", "JR", "Sr.", "Sr", "SR", "II", "III", "IV"}
INITIAL_GROUP = re.compile(r"([^\W\d_])([^\W\d_]*)\.")


def bibtex_pieces(text):
    # " and " splits only where no brace is open.
    pieces, start, depth, i = [], 0, 0, 0
    while i < len(text):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth = max(0, depth - 1)
        elif depth == 0:
            found = BIBTEX_AND.match(text, i)
            if found:
                pieces.append(text[start:i])
                start = i = found.end()
                continue
        i += 1
    return pieces + [text[start:]]


def braced(piece):
    # The whole piece is one brace group.
    if len(piece) < 2 or piece[0] != "{" or piece[-1] != "}":
        return False
    depth = 0
    for c in piece[:-1]:
        depth += {"{": 1, "}": -1}.get(c, 0)
        if depth == 0:
            return False
    return True


def name_words(text):
    # Words with a letter that is not lower case, or particles of surnames.
    words = [w for w in re.split(WHITE, text) if w]
    ok = all(w in PARTICLES or any(c.isalpha() and not c.islower() for c in w) for w in words)
    return len(words) if words and ok else 0


def bibtex_name(piece):
    piece = trim(piece)
    if braced(piece) or piece.lower() == "others":
        return True
    if "," not in piece:
        return name_words(piece) >= 2
    parts = piece.split(",")
    return len(parts) <= 3 and all(name_words(p) for p in parts)


def initials(text):
    # "M.", "S.K.", "Yu.A.", "J.-M.": a capital, small letters, a full stop;
    # hyphens between the groups.
    pos = 0
    while True:
        group = INITIAL_GROUP.match(text, pos)
        if not group or not group.group(1).isupper() or not all(c.islower() for c in group.group(2)):
            return False
        pos = group.end()
        if pos == len(text):
            return True
        if text[pos] == "-":
            pos += 1


def surname_initials(piece):
    parts = trim(piece).rsplit(" ", 1)
    return len(parts) == 2 and name_words(parts[0]) > 0 and initials(parts[1])


def one_word(piece):
    # "Nasrullah": a capital, then letters, hyphens or apostrophes.
    piece = trim(piece)
    return (piece != "" and piece[0].isupper() and all(c.isalpha() or c in "-'\u2019" for c in piece)
            and sum(c.isalpha() for c in piece) >= 2)


def comma_names(text):
    # "Surname I." names or "Surname, I." pairs between ", ", suffixes joined
    # to their name; one-word names only among two names with initials.
    pieces = text.split(", ")
    if len(pieces) < 2:
        return None
    names, with_initials, single = [], 0, 0
    i = 0
    while i < len(pieces):
        p = pieces[i]
        if surname_initials(p):
            names.append(p)
            with_initials += 1
            i += 1
        elif i + 1 < len(pieces) and name_words(p) and initials(trim(pieces[i + 1])):
            names.append(p + ", " + pieces[i + 1])
            with_initials += 1
            i += 2
        elif names and trim(p) in SUFFIXES:
            names[-1] += ", " + p
            i += 1
        elif one_word(p):
            names.append(p)
            single += 1
            i += 1
        else:
            return None
    if with_initials == 0 or (single and with_initials < 2):
        return None
    return names


def author_names(text):
    and_list = False
    if ";" in text:
        pieces = text.split(";")
    else:
        pieces = bibtex_pieces(text)
        and_list = len(pieces) > 1 and all(bibtex_name(p) for p in pieces)
        if not and_list:
            pieces = comma_names(text) or [text]
    names = []
    for piece in pieces:
        name = trim(piece)
        if braced(name):
            name = trim(name[1:-1])
        if name == "" or (name.startswith("[") and name.endswith("]")):
            continue
        if and_list and name.lower() == "others":
            continue
        names.append(name)
    return names


def title_key(title):
    # The standard level: "&" and "+" read as "and", case and punctuation
    # ignored, a leading "the" dropped.
    words = "".join(c if c.isalnum() else " " for c in title.replace("&", " and ").replace("+", " and ").lower())
    words = words.split()
    if words[:1] == ["the"]:
        words = words[1:]
    return " ".join(words) or "\x01" + title


def most_papers(counts):
    # Dictionaries keep the order keys were first seen, and the sort is stable.
    return sorted(counts, key=lambda k: -counts[k])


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

    groups = {}
    for title, issn, citations in db.execute(
            "SELECT source_title, COALESCE(issn, ''), COALESCE(citation_count, 0) FROM papers "
            "WHERE source_title IS NOT NULL ORDER BY rowid"):
        if trim(title) == "":
            continue
        group = groups.setdefault(title_key(title), {"spellings": {}, "issns": {}, "papers": 0, "citations": 0})
        group["spellings"][title] = group["spellings"].get(title, 0) + 1
        if issn != "":
            group["issns"][issn] = group["issns"].get(issn, 0) + 1
        group["papers"] += 1
        group["citations"] += citations
    journals = [[most_papers(g["spellings"])[0], most_papers(g["issns"]), g["papers"], g["citations"]]
                for g in groups.values()]

    authors = {}
    for text, citations in db.execute(
            "SELECT authors_raw, COALESCE(citation_count, 0) FROM papers "
            "WHERE authors_raw IS NOT NULL ORDER BY rowid"):
        for name in author_names(text):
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
