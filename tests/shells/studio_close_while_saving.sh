#!/usr/bin/env bash
# Starts the real desktop program under Xvfb, has its page save an import of
# a generated 100,000-record export, and closes the window as a user would
# once the save is under way. The program must end normally only after the
# save is done, with the project on disk and on the recent-projects list,
# though no page was left to put it there.
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  studio=$1
  work=$(mktemp -d)
  trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
  # Nothing of the user's own data folders is touched.
  export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
  export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory CORVANE_STUDIO_TEST_PROBE="$work/probe.json"
  export CORVANE_STUDIO_TEST_SAVE="$work/big.csv"
  # The web view's processes outlive the window by a moment; a shader cache
  # they wrote meanwhile would keep the work folder from being removed.
  export MESA_SHADER_CACHE_DISABLE=true
  status=0
  xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$studio" "$work" || status=$?
  exit $status
fi

studio=$2
work=$3
. "$(dirname "$0")/../support/wait.sh"

# Papers with distinct titles and DOIs and an abstract each, so that saving
# them takes a few seconds.
/usr/bin/python3 - "$CORVANE_STUDIO_TEST_SAVE" <<'PY'
import sys
words = "market firm value risk model data study effect policy growth trade labour price cost".split()
with open(sys.argv[1], "w") as out:
    out.write("Authors,Title,Year,Source title,Cited by,DOI,ISSN,Document Type,Language of Original Document,Abstract\n")
    for i in range(100_000):
        abstract = " ".join(words[(i * 7 + j * 13) % len(words)] for j in range(60))
        out.write(f'"Author {i}",Paper number {i},{2000 + i % 20},Journal {i % 300},{i % 50},10.9/{i},,Article,English,{abstract}\n')
PY

"$studio" >"$work/stdout.log" 2>"$work/stderr.log" &
pid=$!

# The window closes itself once the page has seen the save under way; the
# program then ends when the save is done.
set +e
wait "$pid"
status=$?
set -e
pid=
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"

/usr/bin/python3 - "$CORVANE_STUDIO_TEST_PROBE.save" "$work" <<'PY'
import json, os, sys
seen = json.load(open(sys.argv[1]))
work = sys.argv[2]
project = os.path.join(work, "closing.corvane")
bad = []
if seen.get("answeredBeforeClose") is not False:
    bad.append(f"the save had ended before the window closed: {seen!r}")
if not (isinstance(seen.get("progress"), dict) and seen["progress"].get("records", 0) > 0):
    bad.append(f"no progress was seen before the close: {seen!r}")
if not os.path.isfile(os.path.join(project, "dataset.db")):
    bad.append("the project was not saved")
recent = os.path.join(work, "data", "com.corvane.studio", "recent-projects.json")
try:
    listed = [entry.get("projectPath") for entry in json.load(open(recent))]
except (OSError, ValueError) as e:
    listed = []
    bad.append(f"no readable recent-projects list: {e}")
if project not in listed:
    bad.append(f"the project is not on the recent list: {listed!r}")
if bad:
    print("\n".join(bad))
    sys.exit(1)
PY
echo "1 passed, 0 failed"
