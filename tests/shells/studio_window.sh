#!/usr/bin/env bash
# Starts the real desktop program under Xvfb and checks the window: its size
# and minimum size, title and icon, the frame drawn by the page, command round
# trips through the native channel (answered and refused), the page's policy
# blocking a connection, the page staying on its own origin, the native save
# and open dialogs answered from the keyboard, the window answering and
# drawing while a long command runs, and a normal exit when the window is
# closed, even with a command under way, after the commands sent behind it
# have run. Leaves a screenshot at the second argument.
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
fail() { echo "FAIL: $*"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }

"$studio" >"$work/stdout.log" 2>"$work/stderr.log" &
pid=$!

for _ in $(seq 1 300); do
  [ -s "$CORVANE_STUDIO_TEST_PROBE" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/stderr.log"; fail "the program ended early"; }
  sleep 0.2
done
[ -s "$CORVANE_STUDIO_TEST_PROBE" ] || { cat "$work/stdout.log" "$work/stderr.log"; fail "the page never answered the probe"; }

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
# A command holding the command thread for 1.5 s: meanwhile the window answers
# a request of its own and its main loop never pauses for long; the commands
# sent after it wait their turn and run in order.
busy = p.get("busy") or {}
busy_expect = {
    "own": {"err": "Command plugin:probe|nothing not allowed"},
    "ownFirst": True,
    "set": {"ok": 0},
    "levelAfter": {"ok": 0},
    "order": ["sleep", "set", "get"],
}
bad += [f"busy.{k}: expected {v!r}, got {busy.get(k)!r}" for k, v in busy_expect.items() if busy.get(k) != v]
if not (isinstance(busy.get("pauseMs"), int) and busy["pauseMs"] < 500):
    bad.append(f"busy.pauseMs: the window's main loop paused {busy.get('pauseMs')!r} ms while a command ran")
if not (isinstance(busy.get("sleepMs"), int) and busy["sleepMs"] >= 1500):
    bad.append(f"busy.sleepMs: the long command took {busy.get('sleepMs')!r} ms, expected at least 1500")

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

# The frame is on screen once the sidebar's dark rail is painted.
for _ in $(seq 1 50); do
  import -window root "$shot"
  rail=$(convert "$shot" -format '%[hex:p{20,500}]' info: 2>/dev/null || true)
  case "$rail" in 14161A*) break ;; esac
  sleep 0.2
done
case "$rail" in 14161A*) ;; *) fail "the sidebar is not drawn (pixel 20,500 is $rail)" ;; esac

# The native dialogs: the save proposes "figure" in the work folder with a PNG
# filter and must answer the name with the filter's extension; the open starts
# in that folder, takes a typed name and answers a list because `multiple` is on.
touch "$work/sources.csv"
kill -USR2 "$pid"
answer_dialog() {  # title, text to type (may be empty)
  local dw=""
  for _ in $(seq 1 100); do
    dw=$(xdotool search --name "^$1\$" | head -n 1 || true)
    [ -n "$dw" ] && break
    sleep 0.1
  done
  [ -n "$dw" ] || fail "the dialog \"$1\" did not appear"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$dw")"
  # Without a window manager the keyboard follows the pointer.
  xdotool mousemove $((X + 60)) $((Y + 60))
  sleep 0.2
  [ -n "$2" ] && xdotool type --delay 20 "$2"
  sleep 0.3
  import -window root "$work/dialog-$1.png"
  xdotool key Return
}
answer_dialog "Probe save" ""
answer_dialog "Probe open" "sources.csv"
for _ in $(seq 1 100); do [ -s "$CORVANE_STUDIO_TEST_PROBE.dialogs" ] && break; sleep 0.1; done
/usr/bin/python3 - "$CORVANE_STUDIO_TEST_PROBE.dialogs" "$work" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
want = {"save": {"ok": sys.argv[2] + "/figure.png"}, "open": {"ok": [sys.argv[2] + "/sources.csv"]}}
if p != want:
    print("dialogs: got", json.dumps(p), "expected", json.dumps(want))
    sys.exit(1)
PY

# A command holds the command thread for six seconds; one second in, the page
# inverts its colours. The window draws that while the command still runs:
# the rail's pixel turns light before the command has answered.
kill -HUP "$pid"
inverted=""
for _ in $(seq 1 12); do
  import -window root "$work/busy.png"
  case "$(convert "$work/busy.png" -format '%[hex:p{20,500}]' info: 2>/dev/null)" in
    EBE9E5*) inverted=yes; break ;;
  esac
  sleep 0.1
done
[ -e "$CORVANE_STUDIO_TEST_PROBE.busy" ] && fail "the long command answered before the window drew the page"
[ -n "$inverted" ] || fail "the window did not draw the page while a command ran"
for _ in $(seq 1 100); do [ -s "$CORVANE_STUDIO_TEST_PROBE.busy" ] && break; sleep 0.1; done
[ "$(cat "$CORVANE_STUDIO_TEST_PROBE.busy" 2>/dev/null)" = '{"ok":6000}' ] ||
  fail "the long command answered $(cat "$CORVANE_STUDIO_TEST_PROBE.busy" 2>/dev/null)"

# Larger than the start size is allowed.
xdotool windowsize "$wid" 1500 960
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 1500 ] && [ "$HEIGHT" = 960 ] || fail "window did not grow: ${WIDTH}x${HEIGHT}"

# Closing the window while a command runs ends the program normally, once
# that command has finished (it leaves the last line of FILE.slept) and the
# three writes the page sent behind it have been made.
kill -USR1 "$pid"
for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end within 15 s of closing the window"
set +e
wait "$pid"
status=$?
set -e
pid=
[ "$status" -eq 0 ] || { cat "$work/stderr.log"; fail "exit status $status after closing the window"; }
[ "$(cat "$CORVANE_STUDIO_TEST_PROBE.closed" 2>/dev/null)" = "under way" ] ||
  fail "the window was not closed while the long command ran: $(cat "$CORVANE_STUDIO_TEST_PROBE.closed" 2>/dev/null)"
[ "$(tail -n 1 "$CORVANE_STUDIO_TEST_PROBE.slept")" = 3000 ] ||
  fail "the command under way at the close did not finish: $(cat "$CORVANE_STUDIO_TEST_PROBE.slept")"
for i in 1 2 3; do
  [ "$(cat "$work/queued-$i.txt" 2>/dev/null)" = $'\xEF\xBB\xBFqueued '"$i" ] ||
    fail "the write sent behind the long command before the close was not made: queued-$i.txt"
done
echo "screenshot: $shot"
echo "1 passed, 0 failed"
