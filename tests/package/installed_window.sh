#!/usr/bin/env bash
# The package as a user gets it: extracted with dpkg -x into a scratch root,
# the program started the way the menu starts it (the desktop entry's Exec
# with the root's usr/bin on PATH) under Xvfb. Its window must appear with
# the title, the start size and the class that the entry's StartupWMClass
# names (so menus and task bars pair them), and show the page.
#   installed_window.sh DEB
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  deb=$1
  [ -f "$deb" ] || { echo "FAIL: no package at $deb"; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  dpkg -x "$deb" "$work/root"
  export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
  export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
  xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$work"
  exit
fi

work=$2
root=$work/root
entry=$root/usr/share/applications/com.corvane.studio.desktop
fail() { echo "FAIL: $*"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }
key() { sed -n "s/^$1=//p" "$entry" | head -n 1; }

exec_line=$(key Exec)
wm_class=$(key StartupWMClass)
[ -n "$exec_line" ] && [ -n "$wm_class" ] || fail "the desktop entry has no Exec or StartupWMClass"
# Exec holds a bare program name and no field codes: PATH finds it in the root.
read -r -a argv <<<"$exec_line"
[ "$(PATH="$root/usr/bin" command -v "${argv[0]}")" = "$root/usr/bin/${argv[0]}" ] ||
  fail "Exec program ${argv[0]} is not in the package's usr/bin"
PATH="$root/usr/bin:$PATH" "${argv[@]}" >"$work/stdout.log" 2>"$work/stderr.log" &
pid=$!

. "$(dirname "$0")/../support/wait.sh"
wid=""
window_shown() {
  wid=$(xdotool search --name '^Corvane Studio$' 2>/dev/null | head -n 1 || true)
  [ -n "$wid" ] && return 0
  kill -0 "$pid" 2>/dev/null || { cat "$work/stderr.log"; fail "the program ended early"; }
  return 1
}
wait_for 120 window_shown || { cat "$work/stderr.log"; fail "no window titled Corvane Studio"; }

eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 1440 ] && [ "$HEIGHT" = 900 ] || fail "window is ${WIDTH}x${HEIGHT}, expected 1440x900"
class=$(xprop -id "$wid" WM_CLASS)
case "$class" in
  *"= \"$wm_class\", "*) ;;
  *) fail "StartupWMClass=$wm_class does not name the window's class: $class" ;;
esac

# The page is on screen once the sidebar's dark rail is painted.
shot=$work/window.png
rail=""
rail_drawn() {
  import -window root "$shot"
  rail=$(convert "$shot" -format '%[hex:p{20,500}]' info: 2>/dev/null || true)
  case "$rail" in 14161A*) return 0 ;; esac
  return 1
}
wait_for 120 rail_drawn || { cat "$work/stderr.log"; fail "the page is not drawn (pixel 20,500 is $rail)"; }

kill "$pid"
wait "$pid" 2>/dev/null || true
echo "1 passed, 0 failed"
