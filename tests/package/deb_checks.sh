#!/usr/bin/env bash
# Checks on the built Debian package, one kind per call, each on its own
# extracted copy:
#   deb_checks.sh contents|desktop_entry|metainfo|lintian DEB BRAND_SVG
set -euo pipefail
what=$1
deb=$2
brand_svg=${3:-}
[ -f "$deb" ] || { echo "FAIL: no package at $deb"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
# The tools' own scratch files (lintian leaves one) go with the rest.
export TMPDIR=$work/tmp
mkdir "$root" "$TMPDIR"
dpkg-deb -x "$deb" "$root"
app=com.corvane.studio

case $what in
  contents)
    /usr/bin/python3 "$(dirname "$0")/deb_contents.py" "$deb" "$root" "$brand_svg"
    ;;
  desktop_entry)
    # Hints and warnings count too: a menu entry that shows up twice or is
    # half understood is a fault the user sees.
    out=$(desktop-file-validate "$root/usr/share/applications/$app.desktop" 2>&1) || { echo "$out"; exit 1; }
    [ -z "$out" ] || { echo "$out"; exit 1; }
    ;;
  metainfo)
    appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml"
    # The tree as installed: the metainfo's launchable and icon must resolve.
    appstreamcli validate-tree --no-net "$root"
    ;;
  lintian)
    lintian --fail-on error "$deb"
    ;;
  *)
    echo "unknown check: $what"; exit 2 ;;
esac
echo "1 passed, 0 failed"
