#!/usr/bin/env bash
# The whole import road through the command-line tool, one process per step:
# inspect, commit, open, list the duplicates, restore one.
set -euo pipefail
INVOKE=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Title,Authors,Year,Source title,DOI\nA study,Smith,2020,J,10.1/a\nA study again,Doe,2020,J,https://doi.org/10.1/A\nOther,Roe,2021,K,\n' > "$work/a.csv"

expect() {  # expect EXIT-CODE NAME JSON -> prints the answer
  local want=$1; shift
  local out rc=0
  out=$("$INVOKE" "$@") || rc=$?
  if [ "$rc" != "$want" ]; then echo "FAIL: $* exited $rc: $out" >&2; exit 1; fi
  printf '%s' "$out"
}

expect 0 inspect_import_many "{\"paths\":[\"$work/a.csv\"]}" | grep -q '"duplicateRecords":1,'
expect 0 commit_import_many "{\"sourcePaths\":[\"$work/a.csv\"],\"projectPath\":\"$work/p.corvane\"}" | grep -q '"recordCount":2,'
expect 0 open_project "{\"projectPath\":\"$work/p.corvane\"}" | grep -q '"totalRecords":2,'
expect 0 list_import_duplicates "{\"projectPath\":\"$work/p.corvane\"}" | grep -q '"sourceRow":3,'
[ "$(expect 0 restore_duplicate "{\"projectPath\":\"$work/p.corvane\",\"fileName\":\"a.csv\",\"sourceRow\":3}")" = 0 ]
[ "$(expect 1 restore_duplicate "{\"projectPath\":\"$work/p.corvane\",\"fileName\":\"a.csv\",\"sourceRow\":3}")" = '"That record has already been restored."' ]
expect 0 open_project "{\"projectPath\":\"$work/p.corvane\"}" | grep -q '"totalRecords":3,'
echo "import road through corvane-invoke: ok"
