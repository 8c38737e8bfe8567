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
