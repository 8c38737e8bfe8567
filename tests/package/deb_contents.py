"""What the Debian package must hold, checked on an extracted copy.

    deb_contents.py DEB ROOT BRAND_SVG

The control fields and the file name, the program, the menu entry and the
AppStream metadata agreeing with the package (name, summary, version, icon,
program), every icon at its size, and the changelog at the package's version.
"""

import configparser
import gzip
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

deb, root, brand_svg = sys.argv[1:4]
APP = "com.corvane.studio"
SUMMARY = "A local-first research intelligence workspace"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def field(name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, capture_output=True,
                          text=True).stdout.strip()


# The source's VERSION, with "~" before the pre-release tag as Debian sorts it.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "VERSION"), encoding="utf-8") as f:
    source_version = f.read().strip().replace("-", "~")
version = field("Version")
for name, want in [("Package", "corvane-studio"), ("Version", source_version),
                   ("Architecture", "amd64"), ("Section", "science")]:
    check(field(name) == want, f"{name}: expected {want!r}, got {field(name)!r}")
description = field("Description").splitlines()
check(description[:1] == [SUMMARY], f"Description synopsis: {description[:1]!r}")
check(len(description) > 1, "Description has no extended text")
check(re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^@<>\s]+>", field("Maintainer")) is not None,
      f"Maintainer: {field('Maintainer')!r}")
# Computed from the program's libraries, not written by hand: the web view and
# the C library must both be there, each with a version.
depends = {d.split(" ")[0]: d for d in (x.strip() for x in field("Depends").split(","))}
for lib in ["libc6", "libwebkit2gtk-4.1-0", "libgtk-3-0", "libsqlite3-0"]:
    check(lib in depends, f"Depends lacks {lib}: {field('Depends')!r}")
check("(>=" in depends.get("libc6", ""), f"libc6 without a version: {depends.get('libc6')!r}")
check(os.path.basename(deb) == f"corvane-studio_{version}_amd64.deb", f"file name {os.path.basename(deb)}")


def path(rel):
    return os.path.join(root, rel)


program = path("usr/bin/corvane-studio")
check(os.path.isfile(program) and os.access(program, os.X_OK), "usr/bin/corvane-studio is not an executable file")

entry = configparser.ConfigParser(interpolation=None, strict=True)
entry.optionxform = str
entry.read(path(f"usr/share/applications/{APP}.desktop"), encoding="utf-8")
desk = entry["Desktop Entry"] if entry.has_section("Desktop Entry") else {}
for key, want in [("Type", "Application"), ("Name", "Corvane Studio"), ("Comment", SUMMARY),
                  ("Icon", APP), ("Terminal", "false"), ("StartupWMClass", "corvane-studio")]:
    check(desk.get(key) == want, f"desktop entry {key}: expected {want!r}, got {desk.get(key)!r}")
exec_program = (desk.get("Exec") or "").split(" ")[0]
check(os.path.isfile(path("usr/bin/" + exec_program)), f"desktop entry Exec {desk.get('Exec')!r} is not in usr/bin")

meta = ET.parse(path(f"usr/share/metainfo/{APP}.metainfo.xml")).getroot()
for tag, want in [("id", APP), ("name", "Corvane Studio"), ("summary", SUMMARY),
                  ("launchable", f"{APP}.desktop"), ("provides/binary", "corvane-studio")]:
    got = meta.findtext(tag)
    check(got == want, f"metainfo {tag}: expected {want!r}, got {got!r}")
for tag in ["metadata_license", "project_license"]:
    check(bool(meta.findtext(tag)), f"metainfo has no {tag}")
release = meta.find("releases/release")
check(release is not None and release.get("version") == version,
      f"metainfo release version: {None if release is None else release.get('version')!r}")

for size in [32, 128, 256]:
    png = path(f"usr/share/icons/hicolor/{size}x{size}/apps/{APP}.png")
    got = subprocess.run(["identify", "-format", "%m %wx%h", png], capture_output=True, text=True).stdout
    check(got == f"PNG {size}x{size}", f"{size} px icon: {got or 'missing'}")
svg = path(f"usr/share/icons/hicolor/scalable/apps/{APP}.svg")
check(os.path.isfile(svg) and open(svg, "rb").read() == open(brand_svg, "rb").read(),
      "scalable icon is not the brand mark")

check(os.path.isfile(path("usr/share/doc/corvane-studio/copyright")), "no copyright file")
with gzip.open(path("usr/share/doc/corvane-studio/changelog.gz"), "rt", encoding="utf-8") as f:
    first = f.readline()
check(first.startswith(f"corvane-studio ({version}) "), f"changelog starts with {first!r}")

if failures:
    print("\n".join("FAIL: " + f for f in failures))
    sys.exit(1)
