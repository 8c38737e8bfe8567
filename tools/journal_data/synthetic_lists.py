#!/usr/bin/python3
"""Writes a full-size synthetic edition of the five journal lists.

Usage: tools/journal_data/synthetic_lists.py OUT_FOLDER [--seed N]

The output has the shapes, record counts and approximate sizes of the
official lists (29,868 Scopus sources of about 13.5 MB, 3,833 ABDC records,
1,823 ABS/AJG records, 50 FT50 titles, a title-to-ISSN map of 29,029
members) and a MANIFEST.md, so it can stand in for the real data in
benchmarks and load tests. Every title, ISSN, grade and metric is made up.
The same seed always gives the same bytes. Never write it into app/data.
"""
import argparse
import json
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manifest  # noqa: E402

SCOPUS_RECORDS = 29868
SCOPUS_BYTES = 13574408
AMBIGUOUS_PAIRS = 11
BLANK_SCOPUS_TITLES = 12
SNIP_NULL = 418
SJR_NULL = 295
QUARTILES = [("Q1", 9792), ("Q2", 8027), ("Q3", 6694), ("Q4", 5355)]
ABDC_RECORDS = 3833
ABDC_WITH_2025 = 2651
ABDC_DROPPED = 300  # journals whose newest record ends before 2025
ABDC_BYTES = 672607
ABS_GRADES = [("1", 789), ("2", 565), ("3", 324), ("4", 98), ("4*", 47)]
ABS_NO_ISSN = 60
ABS_NO_EISSN = 32
MAP_MEMBERS = 29029

PREFIXES = [
    "Journal of", "International Journal of", "Review of", "Annals of", "Studies in",
    "Advances in", "Quarterly Journal of", "European Journal of", "Asian Journal of",
    "Journal of Applied", "American Journal of", "British Journal of", "Research in",
    "Perspectives on", "Frontiers of", "Bulletin of", "Archives of", "Journal for",
    "Canadian Journal of", "Australian Journal of", "Nordic Journal of", "Revista de",
    "Zeitschrift für", "Cahiers de", "Revue d'", "Transactions on", "Proceedings in",
]
QUALIFIERS = [
    "", "", "", "", "", "", "", "", "", "", "", "", "Applied", "Comparative", "Contemporary", "Empirical", "Theoretical",
    "Quantitative", "Modern", "Global", "Regional", "Strategic", "Clinical", "Experimental",
    "Computational", "Historical", "Critical", "Sustainable", "Digital", "Public", "Social",
]
TOPICS = [
    "Accounting", "Finance", "Economics", "Management", "Marketing", "Operations", "Logistics",
    "Tourism", "Hospitality", "Ethics", "Law", "Taxation", "Banking", "Insurance", "Innovation",
    "Entrepreneurship", "Strategy", "Leadership", "Psychology", "Sociology", "Statistics",
    "Econometrics", "Information Systems", "Supply Chains", "Health Policy", "Education",
    "Energy", "Environment", "Agriculture", "Transport", "Labour", "Development", "Governance",
    "Auditing", "Communication", "Advertising", "Retailing", "Consumer Behaviour",
    "Human Resources", "Organization", "Decision Sciences", "Risk", "Real Estate", "Housing",
    "Urban Studies", "Regional Science", "Trade", "Industrial Relations", "Productivity",
    "History", "Philosophy", "Mathematics", "Computing", "Engineering", "Medicine", "Nursing",
    "Biology", "Chemistry", "Physics", "Geography", "Linguistics", "Arts", "Music", "Design",
    "Architecture", "Ecology", "Genetics", "Neuroscience", "Pharmacology", "Oncology",
    "Cardiology", "Surgery", "Dentistry", "Veterinary Science", "Forestry", "Oceanography",
    "Geology", "Astronomy", "Robotics", "Optics", "Materials", "Polymers", "Catalysis",
    "Hydrology", "Climate", "Demography", "Anthropology", "Archaeology", "Theology",
    "Literature", "Media", "Journalism", "Film", "Theatre", "Sport", "Nutrition", "Ageing",
    "Family", "Migration", "Security", "Diplomacy", "Politics", "Public Administration",
    "Econophysics", "Fintech", "Analytics", "Cybernetics", "Systems", "Networks", "Software",
    "Économie", "Gestión", "Ökonomie", "Política", "Sociología", "Société", "Wirtschaft",
    "Φιλοσοφία", "Экономика", "経済学", "Ekonomi", "Förvaltning",
]
SUFFIXES = [
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ": An International Journal", ": Theory and Practice", " Letters",
    " Review", " Quarterly", " Research", " Studies", " Bulletin", " Forum", " & Society",
    ": Nordic Journal", " (Online)", ": Series A", " + Policy",
]
PUBLISHER_WORDS = [
    "Elsevier", "Springer", "Wiley", "Taylor", "Francis", "Sage", "Emerald", "Routledge",
    "Oxford", "Cambridge", "University", "Press", "Society", "Association", "Institute",
    "Academic", "Publishing", "Nature", "Informa", "Brill", "De Gruyter", "Éditions",
    "Verlag", "Universidad", "Ltd", "Inc.", "Group", "Foundation", "Royal", "College",
]
ABS_FIELDS = [
    "ACCOUNT", "BUS HIST & ECON HIST", "ECON", "ENT-SBM", "ETHICS-CSR-MAN", "FINANCE",
    "HRM&EMP", "IB&AREA", "INFO MAN", "INNOV", "MDEV&EDU", "MKT", "OPS&TECH", "OR&MANSCI",
    "ORG STUD", "PSYCH (GENERAL)", "PSYCH (WOP-OB)", "PUB SEC", "REGIONAL STUDIES",
    "SECTOR", "SOC SCI", "STRAT",
]
SUBJECT_AREAS = [
    "Visual Arts and Performing Arts", "Finance", "Accounting", "Economics and Econometrics",
    "Strategy and Management", "Marketing", "General Medicine", "Organic Chemistry",
    "Applied Mathematics", "Sociology and Political Science", "Education", "Geography, Planning and Development",
]


def title_key(title, level):
    """The title key, close enough to the program's for the made-up titles."""
    if level:
        title = title.replace("&", " and ").replace("+", " and ")
    words = "".join(c if c.isalnum() else " " for c in title.lower()).split()
    if level and words and words[0] == "the":
        words = words[1:]
    return " ".join(words)


def loose_key(title):
    """The lower-case form the Scopus export carries: keeps underscores, drops "&"."""
    text = title.lower().replace("&", "")
    return " ".join("".join(c if (c.isalnum() or c == "_") else " " for c in text).split())


def issn_check(digits):
    total = sum(int(d) * (8 - i) for i, d in enumerate(digits))
    check = (11 - total % 11) % 11
    return "x" if check == 10 else str(check)


class Journal:
    __slots__ = ("title", "issn", "eissn", "online")

    def __init__(self, title, issn, eissn, online):
        self.title = title
        self.issn = issn  # 8 characters, lower-case x
        self.eissn = eissn  # every journal has one, ...
        self.online = online  # ... but not every list knows it


def hyphenated(issn):
    return issn[:4] + "-" + issn[4:].upper()


def make_pool(rng, count):
    seen0, seen1, issns, pool = set(), set(), set(), []

    def new_issn():
        while True:
            digits = "".join(rng.choice("0123456789") for _ in range(7))
            issn = digits + issn_check(digits)
            if issn not in issns:
                issns.add(issn)
                return issn

    while len(pool) < count:
        prefix = rng.choice(PREFIXES)
        qualifier = rng.choice(QUALIFIERS)
        topic = rng.choice(TOPICS)
        roll = rng.random()
        if roll < 0.12:
            topic += rng.choice([" and ", " & ", ", "]) + rng.choice(TOPICS)
        elif roll < 0.18:
            topic += " " + rng.choice(TOPICS)
        words = [prefix] + ([qualifier] if qualifier else []) + [topic]
        title = " ".join(words).replace("d' ", "d'") + rng.choice(SUFFIXES)
        if rng.random() < 0.04:
            title = "The " + title
        k0, k1 = title_key(title, 0), title_key(title, 1)
        if k0 in seen0 or k1 in seen1:
            continue
        seen0.add(k0)
        seen1.add(k1)
        pool.append(Journal(title, new_issn(), new_issn(), rng.random() < 0.8))
    return pool


def dumps(value, escape=False):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=escape)


def publisher(rng):
    return " ".join(rng.choice(PUBLISHER_WORDS) for _ in range(rng.randint(1, 4)))


def scopus_sources(rng, pool):
    unambiguous = SCOPUS_RECORDS - 2 * AMBIGUOUS_PAIRS
    journals = [(j, 1, False) for j in pool[:unambiguous]]
    for j in pool[unambiguous:unambiguous + AMBIGUOUS_PAIRS]:
        pos = rng.randrange(len(journals) + 1)
        journals[pos:pos] = [(j, 1, True), (j, 2, True)]
    quartiles = [q for q, n in QUARTILES for _ in range(n)]
    rng.shuffle(quartiles)
    snip_null = set(rng.sample(range(SCOPUS_RECORDS), SNIP_NULL))
    sjr_null = set(rng.sample(range(SCOPUS_RECORDS), SJR_NULL))
    blank = set(rng.sample(range(SCOPUS_RECORDS), BLANK_SCOPUS_TITLES))
    records = []
    for i, (j, variant, ambiguous) in enumerate(journals):
        total = rng.randint(20, 900)
        rank = rng.randint(1, total)
        percent = round(100.0 * (total - rank) / total, 1)
        docs = rng.randint(10, 2500)
        cites = rng.randint(0, docs * 12)
        records.append({
            "normalizedTitle": loose_key(j.title),
            "variant": variant,
            "ambiguousTitle": ambiguous,
            "title": "" if i in blank else j.title,
            "citeScore": round(cites / docs, 1),
            "highestPercentile": f"{percent}%\n{rank}/{total}\n{rng.choice(SUBJECT_AREAS)}",
            "citeScoreQuartile": quartiles[i],
            "citations2022_2025": cites,
            "documents2022_2025": docs,
            "percentCited": rng.randint(0, 100),
            "snip": None if i in snip_null else round(rng.uniform(0.0, 6.0), 3),
            "sjr": None if i in sjr_null else round(rng.uniform(0.1, 12.0), 3),
            "publisher": publisher(rng) + (" " + str(variant) if ambiguous else ""),
            "sourceFiles": [],
        })
    # Source file names take up the rest of the size, so the text comes out
    # at the size of the official list.
    base = [dumps(r, escape=(i % 97 == 0)) for i, r in enumerate(records)]
    size = 2 + len(base) - 1 + sum(len(b.encode("utf-8")) for b in base)
    names = 3 * len('"x.csv"') + 2  # three names and two commas inside the "[]" already counted
    spare = SCOPUS_BYTES - size - names * len(records)
    if spare < 0:
        sys.exit("synthetic Scopus list too large before padding")
    extra, rest = divmod(spare, len(records))
    parts = []
    for i, r in enumerate(records):
        pad = extra + (1 if i < rest else 0)
        lengths = [pad // 3 + (1 if k < pad % 3 else 0) for k in range(3)]
        r["sourceFiles"] = [("sources-" * (n // 8 + 1))[:n] + "x.csv" for n in lengths]
        parts.append(dumps(r, escape=(i % 97 == 0)))
    return "[" + ",".join(parts) + "]"


def abdc_entries(rng, pool):
    editions = ["2025", "2022", "2019", "2016", "2013", "2010"]
    grades = ["A*", "A", "B", "B", "C", "C", "C"]
    current = rng.sample(pool[:29000], ABDC_WITH_2025)
    dropped = rng.sample(pool[29600:], ABDC_DROPPED)
    journals = [(j, 0) for j in current] + [(j, rng.choice([1, 2, 3])) for j in dropped]
    # Two records of the total are the header row and the note row below.
    older = ABDC_RECORDS - 2 - len(journals)
    two_older = 60
    with_older = rng.sample(range(len(journals)), older - two_older)
    extra_runs = {n: 1 for n in with_older}
    for n in rng.sample(with_older, two_older):
        extra_runs[n] = 2
    records = []
    for n, (j, first) in enumerate(journals):
        runs = 1 + extra_runs.get(n, 0)
        eds = editions[first:]
        cuts = sorted(rng.sample(range(1, len(eds)), runs - 1))
        bounds = [0] + cuts + [len(eds)]
        for r_i in range(runs):
            run = eds[bounds[r_i]:bounds[r_i + 1]]
            grade = rng.choice(grades)
            title = j.title if r_i == 0 or rng.random() < 0.8 else "The " + j.title
            # Older records mostly repeat the ISSN of the newest.
            issn = hyphenated(j.issn) if r_i == 0 or rng.random() < 0.7 else ""
            records.append({"t": title, "p": publisher(rng), "issn": issn,
                            "issn2": hyphenated(j.eissn) if j.online else "",
                            "for": str(rng.randint(1401, 3599)), "r": {e: grade for e in run}})
    # Alphabetical, and within one journal the newer editions first.
    order = {e: i for i, e in enumerate(editions)}
    records.sort(key=lambda r: (title_key(r["t"], 1), min(order[e] for e in r["r"])))
    # The dirt of the published sheets.
    records.insert(0, {"t": "Journal Title", "p": "Publisher", "issn": "ISSN", "issn2": "ISSN Online",
                       "for": "FoR", "r": {"2022": "2022 rating"}})
    records.insert(1, {"t": "Note: ratings of the 2013 review", "p": "", "issn": "", "issn2": "",
                       "for": "", "r": {"2013": ""}})
    dirty = rng.sample(range(2, len(records)), 53)
    for k, i in enumerate(dirty):
        r = records[i]
        if k < 10:
            r["issn"] = publisher(rng)
        elif k < 25:
            r["issn"] = r["issn"].replace("-", "")
        elif k < 35:
            r["issn"] = r["issn"].lstrip("0").replace("-", "")
        elif k < 45:
            r["issn"] = r["issn"] + "\u200e"
        elif k < 50:
            r["issn2"] = str(rng.randint(1950, 2020))
        elif k < 52:
            r["r"] = {e: "" for e in r["r"]}
        else:
            r["r"] = {e: "c" for e in r["r"]}
    for column, target in (("issn", 168), ("issn2", 787)):
        empty = sum(1 for r in records if r[column] == "")
        filled = [i for i in range(2, len(records)) if records[i][column]]
        for i in rng.sample(filled, max(0, target - empty)):
            records[i][column] = ""
    assert len(records) == ABDC_RECORDS, len(records)
    return "[" + ",".join(dumps(r, escape=(i % 53 == 0)) for i, r in enumerate(records)) + "]", current


def abs_entries(rng, pool, abdc_current):
    rated = {id(j) for j in abdc_current}
    journals = rng.sample(abdc_current, 1700) + rng.sample([j for j in pool[20000:29000] if id(j) not in rated], 123)
    grades = [g for g, n in ABS_GRADES for _ in range(n)]
    rng.shuffle(grades)
    no_issn = set(rng.sample(range(len(journals)), ABS_NO_ISSN))
    no_eissn = set(rng.sample(range(len(journals)), ABS_NO_EISSN))
    records = []
    for i, j in enumerate(journals):
        r = {"t": j.title, "r": grades[i]}
        if i not in no_issn:
            r["issn"] = hyphenated(j.issn)
        if i not in no_eissn:
            r["eissn"] = hyphenated(j.eissn)
        r["f"] = rng.choice(ABS_FIELDS)
        records.append(r)
    records.sort(key=lambda r: r["t"])
    top = [r["t"] for r in records if r["r"] == "4*"] + [r["t"] for r in records if r["r"] == "4"][:3]
    return "[" + ",".join(dumps(r) for r in records) + "]", top


def title_issn_map(rng, pool):
    members = rng.sample(pool[:29000], MAP_MEMBERS - 600) + pool[29000:29600]
    rng.shuffle(members)
    return dumps({j.title.lower(): j.issn for j in members})


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=20260706)
    args = parser.parse_args()
    if os.path.basename(os.path.normpath(args.out)) == "data" and \
            os.path.basename(os.path.dirname(os.path.abspath(args.out))) == "app":
        sys.exit("refusing to write synthetic lists into app/data")
    rng = random.Random(args.seed)
    pool = make_pool(rng, 29000 + 600 + ABDC_DROPPED + 200)
    scopus = scopus_sources(rng, pool)
    abdc, current = abdc_entries(rng, pool)
    abs_text, top = abs_entries(rng, pool, current)
    ft50 = dumps(sorted(top)[:50])
    texts = {
        "ft50.json": ft50,
        "scopus_sources.json": scopus,
        "abs_ajg_2024.json": abs_text,
        "abdc.json": abdc,
        "title_issn_map.json": title_issn_map(rng, pool),
    }
    os.makedirs(args.out, exist_ok=True)
    for name, text in texts.items():
        with open(os.path.join(args.out, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)
    manifest.write_manifest(args.out, f"Synthetic journal lists (seed {args.seed}); every entry is made up.",
                            edition=f"synthetic lists (seed {args.seed}), every entry made up")


if __name__ == "__main__":
    main()
