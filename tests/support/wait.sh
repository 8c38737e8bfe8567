# Sourced by the test scripts that drive a real window.
#
#   wait_for SECONDS COMMAND [ARGS...]
# Runs COMMAND again and again until it succeeds; fails once SECONDS have
# passed without that. Each try looks for an event (a file written, a window
# mapped, a pixel drawn); the limit only keeps a fault from hanging the test,
# so it is generous enough for a machine loaded many times over.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

#   fail MESSAGE
# Ends the test as failed. It shows what the program said and which files
# the test found in $work, so that a run that fails once on a busy machine
# carries its own evidence; the program ($pid, when set) is stopped.
fail() {
  echo "FAIL: $*"
  for log in "$work/stdout.log" "$work/stderr.log"; do
    [ -s "$log" ] && { echo "--- ${log##*/} (last 40 lines)"; tail -n 40 "$log"; }
  done
  echo "--- files: $(cd "$work" && ls -A | tr '\n' ' ')"
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  exit 1
}
