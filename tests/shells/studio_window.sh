#!/usr/bin/env bash
# Starts the real desktop program under Xvfb and checks the window: its size
# and minimum size, title and icon, the frame drawn by the page, command round
# trips through the native channel (answered and refused), the page's policy
# blocking a connection, the page staying on its own origin, the long tables
# read from the keyboard, the native save and open dialogs answered from the
# keyboard, the window answering and drawing while a command holds the command
# thread, and a normal exit when the window is closed, even with a command
# under way, after the commands sent behind it have run. Leaves a screenshot
# at the second argument.
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  studio=$1
  shot=$2
  work=$(mktemp -d)
  trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
  # Nothing of the user's own data folders is touched.
  export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
  export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory CORVANE_STUDIO_TEST_PROBE="$work/probe.json"
  status=0
  xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$studio" "$shot" "$work" || status=$?
  exit $status
fi

studio=$2
shot=$3
work=$4
. "$(dirname "$0")/../support/wait.sh"

# For the keyboard step below: a saved project of sixty papers, each in a
# journal of its own, screened once and on the recent list the page reads at
# start.
invoke="$(dirname "$studio")/corvane-invoke"
[ -x "$invoke" ] || fail "no corvane-invoke beside $studio"
/usr/bin/python3 - "$work/Keys.csv" <<'PY'
import sys
rows = ["Authors,Title,Year,Source title,Cited by,DOI,ISSN,Document Type,Language of Original Document"]
rows += [f'"Author {i:03d}",Paper {i:03d},2020,Journal of Topic {i:03d},1,10.7/{i:03d},,Article,English' for i in range(1, 61)]
open(sys.argv[1], "w").write("\n".join(rows) + "\n")
PY
keys_project="$work/Keys.corvane"
keys_rule='{"abdc":{"edition":"2025","minGrade":"A"},"abs":null,"scopus":null,"ft50":false,"yearFrom":null,"yearTo":null,"documentTypes":[],"languages":[]}'
"$invoke" commit_import_many "{\"sourcePaths\":[\"$work/Keys.csv\"],\"projectPath\":\"$keys_project\",\"mapping\":null}" >/dev/null ||
  fail "the keyboard step's project could not be made"
"$invoke" apply_quality_screening "{\"projectPath\":\"$keys_project\",\"label\":\"Keys\",\"rule\":$keys_rule}" >/dev/null ||
  fail "the keyboard step's project could not be screened"
"$invoke" register_recent_project "{\"projectPath\":\"$keys_project\"}" >/dev/null ||
  fail "the keyboard step's project could not be put on the recent list"

"$studio" >"$work/stdout.log" 2>"$work/stderr.log" &
pid=$!

probe_written() {
  [ -s "$CORVANE_STUDIO_TEST_PROBE" ] && return 0
  kill -0 "$pid" 2>/dev/null || fail "the program ended early"
  return 1
}
wait_for 120 probe_written || fail "the page never answered the probe"

/usr/bin/python3 - "$CORVANE_STUDIO_TEST_PROBE" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
expect = {
    "title": "Corvane Studio",
    "frame": True,
    "tabs": ["Overview", "Papers", "Journals", "PRISMA", "Summary"],
    "resolved": {"ok": 1},
    "refused": {"err": "Unknown title matching level."},
    "unknown": {"err": "Command no_such_command not found"},
    "fetchFailed": True,
    "innerWidth": 1440,
    "innerHeight": 900,
    "popupOpened": False,
    "stayed": True,
}
bad = [f"{k}: expected {v!r}, got {p.get(k)!r}" for k, v in expect.items() if p.get(k) != v]
# A command holding the command thread until the page has the answer to a
# request of the window's own: the commands sent after it wait their turn and
# run in order.
busy = p.get("busy") or {}
busy_expect = {
    "own": {"err": "Command plugin:probe|nothing not allowed"},
    "ownFirst": True,
    "held": {"ok": "released"},
    "set": {"ok": 0},
    "levelAfter": {"ok": 0},
    "order": ["hold", "set", "get"],
}
bad += [f"busy.{k}: expected {v!r}, got {busy.get(k)!r}" for k, v in busy_expect.items() if busy.get(k) != v]

if "connect-src" not in p.get("violations", []):
    bad.append(f"violations: expected connect-src, got {p.get('violations')!r}")
if bad:
    print("probe:", json.dumps(p))
    print("\n".join(bad))
    sys.exit(1)
PY

wid=$(xdotool search --name '^Corvane Studio$' | head -n 1)
[ -n "$wid" ] || fail "no window titled Corvane Studio"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 1440 ] && [ "$HEIGHT" = 900 ] || fail "window is ${WIDTH}x${HEIGHT}, expected 1440x900"
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
grep -q "program specified minimum size: 1120 by 720" <<<"$hints" || fail "minimum size hint missing: $hints"
grep -q "maximum size" <<<"$hints" && fail "the window must have no maximum size: $hints"
xprop -id "$wid" _NET_WM_ICON | grep -q "Icon (32 x 32)" || fail "no 32x32 window icon"

# The sidebar's dark rail at 20,500, as the screen shows it now.
rail=""
rail_is() {  # colour prefix, screenshot file
  import -window root "$2"
  rail=$(convert "$2" -format '%[hex:p{20,500}]' info: 2>/dev/null || true)
  case "$rail" in "$1"*) return 0 ;; esac
  return 1
}
# The frame is on screen once the rail is painted.
wait_for 120 rail_is 14161A "$shot" || fail "the sidebar is not drawn (pixel 20,500 is $rail)"

# The keyboard step (kKeyboardProbe), in this engine: Tab reaches the papers
# box and Page Down scrolls it to its last row; Shift+Tab from the sheet tabs
# reaches the last journal, then the one above it; the decisions box as the
# papers box; Down on the title-matching select waits for Enter. For each
# round the page says it is ready, and the keys are pressed for real, into
# the window under the pointer.
keys_round() {  # round name, then the keys
  local name=$1
  shift
  wait_for 120 test -e "$CORVANE_STUDIO_TEST_PROBE.keys-$name" || fail "the page never got ready for the $name keys"
  xdotool key --delay 40 "$@"
}
page_downs=$(printf 'Page_Down %.0s' $(seq 1 15))
xdotool mousemove 1000 30
keys_round papers Tab $page_downs
keys_round journals shift+Tab shift+Tab
keys_round decisions Tab $page_downs
keys_round level Down Tab
wait_for 120 test -s "$CORVANE_STUDIO_TEST_PROBE.keys" || fail "the page wrote no findings for the keys"
/usr/bin/python3 - "$CORVANE_STUDIO_TEST_PROBE.keys" <<'PY'
import json, sys
try:
    p = json.load(open(sys.argv[1]))
except (OSError, ValueError) as e:
    sys.exit(f"keys: no findings ({e})")
want = {
    "opened": True,
    "papersEnd": True, "papersFocused": True,
    "journalsKeys": ["Journal of Topic 060", "Journal of Topic 059"],
    "decisionsEnd": True, "decisionsFocused": True,
    "levelAfter": {"ok": 1}, "levelStayed": True,
}
bad = [f"keys.{k}: expected {v!r}, got {p.get(k)!r}" for k, v in want.items() if p.get(k) != v]
if (p.get("papersKeys") or [None])[0] != "Papers":
    bad.append(f"keys.papersKeys: Tab from the sort select went to {p.get('papersKeys')!r}, not the papers box")
if not str((p.get("levelKeys") or [""])[0]).endswith("Press Enter to apply."):
    bad.append(f"keys.levelKeys: Down on the title-matching select did not wait for Enter: {p.get('levelKeys')!r}")
if not str((p.get("levelKeys") or ["", ""])[-1]).startswith("1: "):
    bad.append(f"keys.levelKeys: leaving the title-matching select did not put the level back: {p.get('levelKeys')!r}")
if bad:
    print("keys:", json.dumps(p))
    print("\n".join(bad))
    sys.exit(1)
PY

# The native dialogs: the save proposes "figure" in the work folder with a PNG
# filter and must answer the name with the filter's extension; the open starts
# in that folder, takes a typed name and answers a list because `multiple` is on.
touch "$work/sources.csv"
kill -USR2 "$pid"
dw=""
dialog_shown() { dw=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true); [ -n "$dw" ]; }
answer_dialog() {  # title, text to type (may be empty)
  wait_for 120 dialog_shown "$1" || fail "the dialog \"$1\" did not appear"
  eval "$(xdotool getwindowgeometry --shell "$dw")"
  # Without a window manager the keyboard follows the pointer: the move and
  # the keys go in one call, which the X server takes in that order. A name
  # goes into the location entry, which Ctrl+L opens: typed into the file
  # list, it would start a search or open the entry depending on how far the
  # dialog has got with reading the folder.
  if [ -n "$2" ]; then
    xdotool mousemove $((X + 60)) $((Y + 60)) key ctrl+l type --delay 20 "$2"
  else
    xdotool mousemove $((X + 60)) $((Y + 60))
  fi
  import -window root "$work/dialog-$1.png"
  xdotool key Return
}
answer_dialog "Probe save" ""
answer_dialog "Probe open" "sources.csv"
wait_for 120 test -s "$CORVANE_STUDIO_TEST_PROBE.dialogs" || fail "the dialogs did not answer"
/usr/bin/python3 - "$CORVANE_STUDIO_TEST_PROBE.dialogs" "$work" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
want = {"save": {"ok": sys.argv[2] + "/figure.png"}, "open": {"ok": [sys.argv[2] + "/sources.csv"]}}
if p != want:
    print("dialogs: got", json.dumps(p), "expected", json.dumps(want))
    sys.exit(1)
PY

# A command holds the command thread; once it has started, the page inverts
# its colours. The window draws that while the command still runs: the rail's
# pixel turns light before the command has answered, and the command answers
# only when it is let go.
kill -HUP "$pid"
wait_for 120 rail_is EBE9E5 "$work/busy.png" || fail "the window did not draw the page while a command ran (pixel 20,500 is $rail)"
[ -e "$CORVANE_STUDIO_TEST_PROBE.busy" ] && fail "the long command answered before the window drew the page"
kill -HUP "$pid"
wait_for 120 test -s "$CORVANE_STUDIO_TEST_PROBE.busy" || fail "the held command did not answer once let go"
[ "$(cat "$CORVANE_STUDIO_TEST_PROBE.busy")" = '{"ok":"released"}' ] ||
  fail "the held command answered $(cat "$CORVANE_STUDIO_TEST_PROBE.busy")"

# Larger than the start size is allowed.
xdotool windowsize --sync "$wid" 1500 960
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 1500 ] && [ "$HEIGHT" = 960 ] || fail "window did not grow: ${WIDTH}x${HEIGHT}"

# Closing the window while a command runs ends the program normally, once
# that command has finished and the three writes the page sent behind it
# have been made. The window closes only once the command has started and the
# writes have reached the window.
kill -USR1 "$pid"
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 120 ended || fail "the program did not end after the window was closed"
set +e
wait "$pid"
status=$?
set -e
pid=
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
# The commands run one at a time in the order sent, so the writes made also
# show that the command under way at the close ran to its end.
for i in 1 2 3; do
  [ "$(cat "$work/queued-$i.txt" 2>/dev/null)" = $'\xEF\xBB\xBFqueued '"$i" ] ||
    fail "the write sent behind the long command before the close was not made: queued-$i.txt"
done
echo "screenshot: $shot"
echo "1 passed, 0 failed"
