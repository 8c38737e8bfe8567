#!/usr/bin/python3
"""Writes a synthetic Scopus-style CSV export for the reader benchmark.

    make_scopus_csv.py OUT.csv [RECORDS]

The file is the same for the same arguments: every value comes from a seeded
generator over a made-up vocabulary. It has the column set of a recent export
(46 columns, byte-order mark, CRLF line ends) and lengths of that order:
abstracts of 150-300 words, 1-15 authors with affiliations, reference lists in
most records, quoted cells with commas, doubled quotes and line breaks.
"""
import random
import sys

HEADER = [
    "Authors", "Author full names", "Author(s) ID", "Title", "Year", "Source title", "Volume",
    "Issue", "Art. No.", "Page start", "Page end", "Page count", "Cited by", "DOI", "Link",
    "Affiliations", "Authors with affiliations", "Abstract", "Author Keywords", "Index Keywords",
    "Molecular Sequence Numbers", "Chemicals/CAS", "Tradenames", "Manufacturers",
    "Funding Details", "Funding Texts", "References", "Correspondence Address", "Editors",
    "Publisher", "Sponsors", "Conference name", "Conference date", "Conference location",
    "Conference code", "ISSN", "ISBN", "CODEN", "PubMed ID", "Language of Original Document",
    "Abbreviated Source Title", "Document Type", "Publication Stage", "Open Access", "Source",
    "EID",
]

SYLLABLES = ["ka", "lo", "mi", "ne", "ru", "sa", "to", "vi", "ze", "qua", "bri", "den", "fal",
             "gor", "hen", "jus", "kel", "lin", "mor", "nat", "pel", "ris", "sol", "tem", "ul",
             "var", "wen", "xo", "yel", "zor"]


def make_words(rng, n):
    words = set()
    while len(words) < n:
        words.add("".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4))))
    return sorted(words)


def quote(cell):
    if any(c in cell for c in ',"\r\n'):
        return '"' + cell.replace('"', '""') + '"'
    return cell


def main():
    out_path = sys.argv[1]
    records = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    rng = random.Random(20240613)
    words = make_words(rng, 6000)
    surnames = [w.capitalize() for w in make_words(rng, 3000)]
    journals = [" ".join(w.capitalize() for w in rng.sample(words, rng.randint(2, 6)))
                for _ in range(800)]
    places = [w.capitalize() for w in rng.sample(words, 400)]
    doc_types = ["Article"] * 14 + ["Review"] * 3 + ["Conference Paper"] * 4 + ["Book Chapter"]
    languages = ["English"] * 20 + ["German", "French", "Spanish", "Chinese"]

    def sentence(lo, hi):
        s = " ".join(rng.choices(words, k=rng.randint(lo, hi)))
        return s[0].upper() + s[1:] + "."

    def text(lo_words, hi_words):
        parts, n = [], rng.randint(lo_words, hi_words)
        while n > 0:
            k = min(n, rng.randint(8, 28))
            parts.append(sentence(k, k))
            n -= k
        body = " ".join(parts)
        if rng.random() < 0.15:  # a second paragraph
            body += "\n" + sentence(10, 30)
        if rng.random() < 0.1:
            body += ' The "' + rng.choice(words) + '" effect, as named, holds.'
        return body

    with open(out_path, "w", encoding="utf-8", newline="") as f:
        f.write("\ufeff" + ",".join(quote(h) for h in HEADER) + "\r\n")
        for i in range(records):
            n_auth = rng.randint(1, 15)
            auth = [(rng.choice(surnames), "".join(rng.choice("ABCDEFGHJKLMNPRST") + "." for _ in range(rng.randint(1, 2))))
                    for _ in range(n_auth)]
            authors = ", ".join(f"{s} {ini}" for s, ini in auth)
            full = "; ".join(f"{s}, {rng.choice(surnames)} ({rng.randint(10**9, 10**11)})" for s, _ in auth)
            ids = ";".join(str(rng.randint(10**9, 10**11)) for _ in auth) + ";"
            year = rng.randint(1975, 2025)
            journal = rng.choice(journals)
            affs = [f"{rng.choice(places)} University, Department of {rng.choice(words).capitalize()}, "
                    f"{rng.choice(places)}, {rng.choice(places)}" for _ in range(rng.randint(1, 4))]
            eid = f"2-s2.0-{85000000000 + i}"
            doi = f"10.{rng.randint(1000, 9999)}/{rng.choice(words)}.{year}.{rng.randint(1, 99999):05d}" if rng.random() < 0.9 else ""
            refs = ""
            if rng.random() < 0.65:
                refs = "; ".join(
                    f"{rng.choice(surnames)} {rng.choice('ABCDE')}., {sentence(5, 14)} ({rng.randint(1950, 2024)}) "
                    f"{rng.choice(journals)}, {rng.randint(1, 300)}, pp. {rng.randint(1, 900)}-{rng.randint(901, 999)}"
                    for _ in range(rng.randint(5, 30)))
            start = rng.randint(1, 2000)
            row = [
                authors, full, ids, sentence(6, 22)[:-1], str(year), journal,
                str(rng.randint(1, 400)), str(rng.randint(1, 12)) if rng.random() < 0.8 else "",
                str(rng.randint(100000, 999999)) if rng.random() < 0.3 else "",
                str(start), str(start + rng.randint(5, 30)), str(rng.randint(5, 30)),
                str(rng.randint(0, 900)) if rng.random() < 0.8 else "", doi,
                f"https://www.scopus.com/inward/record.uri?eid={eid}&doi={doi}&partnerID=40&md5={rng.getrandbits(128):032x}",
                "; ".join(affs),
                "; ".join(f"{s} {ini}, {rng.choice(affs)}" for s, ini in auth),
                text(150, 300),
                "; ".join(rng.sample(words, rng.randint(3, 8))),
                "; ".join(rng.sample(words, rng.randint(0, 12))),
                "", "", "", "",
                f"Fund {rng.choice(words).capitalize()}, {rng.randint(1000, 99999)}" if rng.random() < 0.4 else "",
                sentence(20, 60) if rng.random() < 0.4 else "",
                refs,
                f"{auth[0][0]}, {auth[0][1]}; {affs[0]}; email: {rng.choice(words)}@{rng.choice(words)}.org",
                "", rng.choice(["Elsevier Ltd", "Springer", "Wiley-Blackwell", "Taylor and Francis Ltd."]),
                "", "", "", "", "",
                f"{rng.randint(1000, 9999)}{rng.randint(1000, 9999)}", "", rng.choice(["", "ABCDE"]),
                str(rng.randint(10**7, 10**8)) if rng.random() < 0.2 else "",
                rng.choice(languages), journal[:20], rng.choice(doc_types), "Final",
                rng.choice(["", "All Open Access, Gold", "All Open Access, Green"]), "Scopus", eid,
            ]
            f.write(",".join(quote(c) for c in row) + "\r\n")


if __name__ == "__main__":
    main()
