#!/usr/bin/python3
"""Writes MANIFEST.md for a folder of journal lists: each file with its
SHA-256, and the data versions that the build turns into the text every
screening run stores (cmake/journal_data_versions.cmake).

Usage: tools/journal_data/manifest.py FOLDER [NOTE] [--edition TEXT]
           [--abs YEAR] [--scopus YEAR] [--ft50 YEAR]

The build embeds MANIFEST.md with the lists, and a test checks every embedded
list against it, so run this after changing any list file. NOTE, when given,
is written as a paragraph under the heading; otherwise the paragraph of the
MANIFEST.md already there is kept. The ABDC editions are read from abdc.json.
The year each other list holds and the edition note (such as "reference
edition, not the official lists") are taken from the options, else kept from
the MANIFEST.md already there; a list without a year is named without one.
"""
import argparse
import hashlib
import json
import os
import re

# The file names the build embeds (cmake/parts/20-journal-data.cmake).
LIST_FILES = [
    "ft50.json",
    "scopus_sources.json",
    "abs_ajg_2024.json",
    "abdc.json",
    "title_issn_map.json",
]

# The ranking lists whose versions a screening run names, in its order.
VERSIONED = [("ABDC", "abdc.json"), ("ABS/AJG", "abs_ajg_2024.json"),
             ("Scopus", "scopus_sources.json"), ("FT50", "ft50.json")]


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 16), b""):
            digest.update(block)
    return digest.hexdigest()


def read_existing(folder):
    try:
        with open(os.path.join(folder, "MANIFEST.md"), encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def existing_note(text):
    body = text.split("\n| file |")[0].split("\n", 1)[-1].strip()
    return body or None


def existing_versions(text):
    """The edition note and the year of each list, as the manifest states them."""
    section = text.split("\n## Data versions\n", 1)[1] if "\n## Data versions\n" in text else ""
    section = section.split("\n## ", 1)[0]
    edition = re.search(r"^Edition: *(.*)$", section, re.M)
    holds = {}
    for name, _ in VERSIONED:
        row = re.search(r"^\| *" + re.escape(name) + r" *\| *[^ |]+ *\|([^|\n]*)\|", section, re.M)
        if row:
            holds[name] = row.group(1).strip()
    return (edition.group(1).strip() if edition else None), holds


def abdc_editions(folder):
    with open(os.path.join(folder, "abdc.json"), encoding="utf-8") as f:
        records = json.load(f)
    return ", ".join(sorted({edition for record in records for edition in record.get("r", {})}))


def write_manifest(folder, note=None, edition=None, years=None):
    text = read_existing(folder)
    if note is None:
        note = existing_note(text)
    kept_edition, holds = existing_versions(text)
    if edition is None:
        edition = kept_edition
    for name, year in (years or {}).items():
        if year is not None:
            holds[name] = year
    holds["ABDC"] = abdc_editions(folder)

    lines = ["# Journal lists", ""]
    if note:
        lines += [note, ""]
    lines += ["| file | bytes | sha256 |", "|---|---|---|"]
    for name in LIST_FILES:
        path = os.path.join(folder, name)
        lines.append(f"| {name} | {os.path.getsize(path)} | {sha256_of(path)} |")
    lines += ["", "## Data versions", ""]
    if edition:
        lines += [f"Edition: {edition}", ""]
    lines += ["| list | file | editions or year |", "|---|---|---|"]
    for name, file in VERSIONED:
        lines.append(f"| {name} | {file} | {holds.get(name, '')} |")
    with open(os.path.join(folder, "MANIFEST.md"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("folder")
    parser.add_argument("note", nargs="?")
    parser.add_argument("--edition")
    parser.add_argument("--abs")
    parser.add_argument("--scopus")
    parser.add_argument("--ft50")
    args = parser.parse_args()
    write_manifest(args.folder, args.note, args.edition,
                   {"ABS/AJG": args.abs, "Scopus": args.scopus, "FT50": args.ft50})
