#!/usr/bin/env bash
# Without any display the program must refuse to start: exit status 101 and
# one line "Corvane Studio failed to start: <reason>" on standard error.
set -uo pipefail
studio=$1
err=$(mktemp)
trap 'rm -f "$err"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY NO_AT_BRIDGE=1 "$studio" >/dev/null 2>"$err" </dev/null
status=$?
if [ "$status" -ne 101 ]; then
  echo "expected exit status 101, got $status"; cat "$err"; exit 1
fi
line=$(head -n 1 "$err")
case "$line" in
  "Corvane Studio failed to start: "?*) ;;
  *) echo "unexpected message: $line"; exit 1 ;;
esac
echo "1 passed, 0 failed"
