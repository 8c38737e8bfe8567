#!/usr/bin/python3
"""Writes a Scopus-style CSV whose papers appear in many journals, for the
benchmarks of the long journal tables.

    make_journals_csv.py OUT.csv PAIRS

The file holds exactly PAIRS distinct journal/ISSN pairs: made-up titles,
every tenth title a second time with another ISSN, one to a dozen papers per
pair (most have one or two), so the records number about three and a half times the pairs.
The file is the same for the same arguments.
"""
import random
import sys

HEADER = ["Authors", "Title", "Year", "Source title", "Cited by", "DOI", "ISSN",
          "Document Type", "Language of Original Document"]

SYLLABLES = ["ka", "lo", "mi", "ne", "ru", "sa", "to", "vi", "ze", "qua", "bri", "den", "fal",
             "gor", "hen", "jus", "kel", "lin", "mor", "nat", "pel", "ris", "sol", "tem", "ul",
             "var", "wen", "xo", "yel", "zor"]
HEADS = ["Journal of", "Annals of", "Review of", "Studies in", "Quarterly of", "Letters in",
         "Advances in", "Archives of"]


def word(rng):
    return "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 4))).capitalize()


def issn(n):
    digits = f"{n % 10_000_000:07d}"
    total = sum(int(d) * w for d, w in zip(digits, range(8, 1, -1)))
    check = (11 - total % 11) % 11
    return f"{digits[:4]}-{digits[4:]}{'X' if check == 10 else check}"


def main():
    out_path, pairs = sys.argv[1], int(sys.argv[2])
    rng = random.Random(20250611)
    titles, seen = [], set()
    while len(titles) < pairs:
        title = f"{rng.choice(HEADS)} {' '.join(word(rng) for _ in range(rng.randint(1, 3)))}"
        if title in seen:
            continue
        seen.add(title)
        titles.append(title)
        if len(titles) % 10 == 0 and len(titles) < pairs:
            titles.append(title)  # the same title under a second ISSN
    paper = 0
    with open(out_path, "w", encoding="utf-8", newline="") as f:
        f.write(",".join(HEADER) + "\r\n")
        for index, title in enumerate(titles):
            count = rng.choice([1, 1, 1, 2, 2, 3, 4, 6, 12])
            for _ in range(count):
                paper += 1
                f.write(",".join([
                    f"\"Author {paper % 997} A.\"",
                    f"Paper {paper} on {word(rng)}",
                    str(1990 + paper % 35),
                    title,
                    str(paper % 50),
                    f"10.5555/j{paper}",
                    issn(1_000_000 + index * 7),
                    "Article",
                    "English",
                ]) + "\r\n")


if __name__ == "__main__":
    main()
