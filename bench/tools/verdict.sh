# Sourced by each bench/<topic>/run: how a benchmark says whether it met its
# goals. Every goal is judged by `verdict`, which prints one line and keeps it
# in the run's list; `verdicts_end` ends the run with status 1 when a goal
# was missed, and scripts/bench prints every run's list at the end and fails
# when any goal was missed or any run failed.
#
#   verdict WHAT VALUE OP LIMIT [UNIT]   OP is <= or >=; VALUE and LIMIT numbers
#   verdict_failed WHAT WHY              a figure that could not be had
#   verdicts_end
VERDICT_TOPIC=${VERDICT_TOPIC:-$(basename "$(cd "$(dirname "$0")" && pwd)")}
VERDICT_FILE=${CORVANE_BENCH_OUT:-bench/out}/verdicts/$VERDICT_TOPIC.txt
mkdir -p "$(dirname "$VERDICT_FILE")"
: > "$VERDICT_FILE"

verdict() {
  local what=$1 value=$2 op=$3 limit=$4 unit=${5:-} line
  line=$(awk -v w="$what" -v v="$value" -v op="$op" -v l="$limit" -v u="$unit" 'BEGIN {
    if (v == "" || v !~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/) { printf "%s: no figure (goal %s %s%s): MISSED", w, op, l, u; exit }
    ok = (op == "<=") ? (v + 0 <= l + 0) : (v + 0 >= l + 0)
    printf "%s: %s%s (goal %s %s%s): %s", w, v, u, op, l, u, ok ? "met" : "MISSED" }')
  echo "  $line"
  echo "$line" >> "$VERDICT_FILE"
}

verdict_failed() {
  echo "  $1: $2: MISSED"
  echo "$1: $2: MISSED" >> "$VERDICT_FILE"
}

verdicts_end() {
  ! grep -q ': MISSED$' "$VERDICT_FILE"
}
