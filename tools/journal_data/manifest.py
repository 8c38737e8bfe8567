#!/usr/bin/python3
"""Writes MANIFEST.md for a folder of journal lists: each file with its SHA-256.

Usage: tools/journal_data/manifest.py FOLDER [NOTE]

The build embeds MANIFEST.md with the lists, and a test checks every embedded
list against it, so run this after changing any list file. NOTE, when given,
is written as a paragraph under the heading; otherwise the paragraph of the
MANIFEST.md already there is kept.
"""
import hashlib
import os
import sys

# The file names the build embeds (cmake/parts/20-journal-data.cmake).
LIST_FILES = [
    "ft50.json",
    "scopus_sources.json",
    "abs_ajg_2024.json",
    "abdc.json",
    "title_issn_map.json",
]


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 16), b""):
            digest.update(block)
    return digest.hexdigest()


def existing_note(folder):
    try:
        with open(os.path.join(folder, "MANIFEST.md"), encoding="utf-8") as f:
            text = f.read()
    except FileNotFoundError:
        return None
    body = text.split("\n| file |")[0].split("\n", 1)[-1].strip()
    return body or None


def write_manifest(folder, note=None):
    if note is None:
        note = existing_note(folder)
    lines = ["# Journal lists", ""]
    if note:
        lines += [note, ""]
    lines += ["| file | bytes | sha256 |", "|---|---|---|"]
    for name in LIST_FILES:
        path = os.path.join(folder, name)
        lines.append(f"| {name} | {os.path.getsize(path)} | {sha256_of(path)} |")
    with open(os.path.join(folder, "MANIFEST.md"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    write_manifest(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else None)
