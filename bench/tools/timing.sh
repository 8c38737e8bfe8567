# Sourced by benchmarks that time whole processes: medians of several runs,
# ours and a peer's interleaved so that both meet the same load.
#
#   seconds_of CMD...              one run's wall time in seconds (stdout dropped)
#   median_of N PREP CMD...        median seconds of N runs; PREP (a shell
#                                  command, untimed) runs before each
#   interleaved N PREP_A "CMD_A" PREP_B "CMD_B"
#                                  N runs of each, A then B, each after its
#                                  PREP; sets MEDIAN_A and MEDIAN_B (seconds)
# A run that fails stops the benchmark: a failed run times nothing.

now_ns() { date +%s%N; }

seconds_of() {
  local t0 t1
  t0=$(now_ns)
  "$@" >/dev/null || { echo "bench: failed: $*" >&2; exit 1; }
  t1=$(now_ns)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

median_of() {
  local n=$1 prep=$2; shift 2
  local times=() t
  for _ in $(seq "$n"); do
    eval "$prep"
    t=$(seconds_of "$@") || exit 1
    times+=("$t")
  done
  median "${times[@]}"
}

interleaved() {
  local n=$1 prep_a=$2 cmd_a=$3 prep_b=$4 cmd_b=$5
  local a=() b=() t
  for _ in $(seq "$n"); do
    eval "$prep_a"
    t=$(seconds_of bash -c "$cmd_a") || exit 1
    a+=("$t")
    eval "$prep_b"
    t=$(seconds_of bash -c "$cmd_b") || exit 1
    b+=("$t")
  done
  MEDIAN_A=$(median "${a[@]}")
  MEDIAN_B=$(median "${b[@]}")
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.0f", s * 1000 }'; }
