#!/usr/bin/python3
"""A plain Python peer of the three screening commands, for the benchmark.

    peer.py run DATASET.DB
    peer.py page DATASET.DB RULE_ID QUERY
    peer.py export DATASET.DB RULE_ID OUT.CSV

It does the same database work the straightforward way (the queries written
as joins from the run's decisions, one transaction for a run, the csv
module for the file) with a simple journal lookup over the shipped lists,
so that its time is a yardstick for ours, not an equal implementation.
"""
import csv
import datetime
import json
import os
import re
import sqlite3
import sys
import uuid

DATA = os.path.join(os.path.dirname(__file__), "..", "..", "app", "data")
FILTER = (" FROM paper_screening s JOIN papers p ON p.id = s.paper_id WHERE s.rule_id = ?1"
          " AND (?2 = 'all' OR s.decision = ?2) AND (?3 = '' OR p.title LIKE '%' || ?3 || '%'"
          " OR p.source_title LIKE '%' || ?3 || '%' OR p.authors_raw LIKE '%' || ?3 || '%')")
ABDC = {"A*": 4, "A": 3, "B": 2, "C": 1}
ABS = {"4*": 5, "4": 4, "3": 3, "2": 2, "1": 1}
QUARTILE = {"Q1": 4, "Q2": 3, "Q3": 2, "Q4": 1}


def key(title):
    words = re.sub(r"[^0-9a-z]+", " ", title.lower().replace("&", " and ")).split()
    if words and words[0] == "the":
        words = words[1:]
    return " ".join(words)


def issn_key(text):
    return re.sub(r"[^0-9A-Za-z]", "", text).upper()


def load(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return json.load(f)


def run(path):
    abdc_issn, abdc_title, abs_issn, abs_title, scopus = {}, {}, {}, {}, {}
    for e in load("abdc.json"):
        for cell in (e.get("issn", ""), e.get("issn2", "")):
            if issn_key(cell):
                abdc_issn.setdefault(issn_key(cell), e)
        abdc_title.setdefault(key(e["t"]), e)
    for e in load("abs_ajg_2024.json"):
        for cell in (e.get("issn", ""), e.get("eissn", "")):
            if issn_key(cell):
                abs_issn.setdefault(issn_key(cell), e)
        abs_title.setdefault(key(e["t"]), e)
    for s in load("scopus_sources.json"):
        if not s["ambiguousTitle"]:
            scopus.setdefault(key(s["title"] or s["normalizedTitle"]), s)
    ft50 = {key(t) for t in load("ft50.json")}

    def decide(title, issn):
        if not title.strip():
            return (0, "The paper has no journal title, so quality lists cannot be checked", None, None, "None")
        k, ik = key(title), issn_key(issn)
        e, how = (abdc_issn.get(ik), "ISSN") if ik in abdc_issn else (abdc_title.get(k), "Title")
        g = e and e["r"].get("2025")
        if g and ABDC.get(g, 0) >= ABDC["B"]:
            return (1, "ABDC 2025 grade %s meets the minimum B" % g, "ABDC", g, how)
        e, how = (abs_issn.get(ik), "ISSN") if ik in abs_issn else (abs_title.get(k), "Title")
        if e and ABS.get(e["r"], 0) >= ABS["3"]:
            return (1, "ABS/AJG grade %s meets the minimum 3" % e["r"], "ABS", e["r"], how)
        s = scopus.get(k)
        q = s and s.get("citeScoreQuartile")
        if q and QUARTILE.get(q, 0) >= QUARTILE["Q2"]:
            return (1, "Scopus CiteScore quartile %s meets the minimum Q2" % q, "Scopus", q, "Title")
        if k in ft50:
            return (1, "The journal is on the FT50 list", "FT50", "FT50", "Title")
        return (0, "No enabled ranking list met its threshold for this journal", None, None, "None")

    db = sqlite3.connect(path, isolation_level=None)
    journals = {pair: decide(*pair) for pair in db.execute(
        "SELECT DISTINCT COALESCE(source_title, ''), COALESCE(issn, '') FROM papers")}
    rule_id = str(uuid.uuid4())
    now = datetime.datetime.now(datetime.timezone.utc).isoformat()
    db.execute("BEGIN DEFERRED")
    db.execute("INSERT INTO screening_rules VALUES (?, 'peer', '{}', 'peer', ?, 0, 0)", (rule_id, now))
    included = excluded = 0
    rows = []
    for pid, title, issn, year, doc, lang in db.execute(
            "SELECT id, COALESCE(source_title, ''), COALESCE(issn, ''), publication_year, "
            "COALESCE(document_type, ''), COALESCE(language, '') FROM papers"):
        reason = None
        if year is None:
            reason = "No publication year recorded"
        elif year < 2005:
            reason = "Published %d, before 2005" % year
        elif year > 2022:
            reason = "Published %d, after 2022" % year
        elif not doc.strip():
            reason = "No document type recorded"
        elif not any(t in doc.strip().lower() for t in ("article", "review")):
            reason = "Document type: " + doc.strip()
        elif not lang.strip():
            reason = "No language recorded"
        elif "english" not in lang.strip().lower():
            reason = "Language: " + lang.strip()
        d = (0, reason, None, None, "None") if reason else journals[(title, issn)]
        included += d[0]
        excluded += 1 - d[0]
        rows.append((pid, rule_id, "included" if d[0] else "excluded", d[1], d[2], d[3], d[4], now))
    db.executemany("INSERT INTO paper_screening VALUES (?, ?, ?, ?, ?, ?, ?, ?)", rows)
    db.execute("UPDATE screening_rules SET included_count = ?, excluded_count = ? WHERE id = ?",
               (included, excluded, rule_id))
    db.execute("COMMIT")
    print(included, excluded)


def page(path, rule_id, query):
    db = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
    args = (rule_id, "all", query.strip())
    total = db.execute("SELECT COUNT(*)" + FILTER, args).fetchone()[0]
    rows = db.execute("SELECT p.title, COALESCE(p.authors_raw, ''), p.publication_year, "
                      "COALESCE(p.source_title, ''), COALESCE(p.issn, ''), COALESCE(p.doi, ''), "
                      "p.citation_count, s.decision, s.reason, s.qualifying_list, s.qualifying_grade, "
                      "s.match_method" + FILTER + " ORDER BY p.rowid ASC LIMIT 100 OFFSET 0", args).fetchall()
    print(json.dumps({"total": total, "rows": [list(r) for r in rows]})[:80])


def export(path, rule_id, out):
    db = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
    label, rule_json, manifest, created = db.execute(
        "SELECT label, rule_json, data_manifest, created_at FROM screening_rules WHERE id = ?",
        (rule_id,)).fetchone()
    with open(out, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["# Corvane Studio screening export"] + [""] * 9)
        for name, value in (("# Rule", label), ("# Definition", rule_json), ("# Data", manifest),
                            ("# Run at", created)):
            w.writerow([name, value] + [""] * 8)
        w.writerow(["Decision", "Title", "Authors", "Year", "Source title", "ISSN", "DOI", "Qualifying list",
                    "Qualifying grade", "Reason"])
        n = 0
        for row in db.execute(
                "SELECT s.decision, p.title, COALESCE(p.authors_raw, ''), p.publication_year, "
                "COALESCE(p.source_title, ''), COALESCE(p.issn, ''), COALESCE(p.doi, ''), s.qualifying_list, "
                "s.qualifying_grade, s.reason" + FILTER + " ORDER BY p.rowid ASC", (rule_id, "all", "")):
            w.writerow(["" if v is None else v for v in row])
            n += 1
    print(n)


if __name__ == "__main__":
    {"run": run, "page": page, "export": export}[sys.argv[1]](*sys.argv[2:])
