#!/usr/bin/env bash
# Runs a sample whole and as three shards, merges the shards, and fails unless the
# merged report is the whole run's byte for byte, apart from the one line that
# says how the sample ran (the line that starts with "Ran "), and ends with the
# same status. Then checks that the merge refuses a missing and a repeated shard,
# a file that is not JSON and one that is not there with one line and status 2.
#
#   shards_merge_to_whole_run.sh TOOL SAMPLE_OPTION...
set -uo pipefail
tool=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail() {
  echo "shards_merge_to_whole_run: $*" >&2
  exit 1
}

"$tool" "$@" >"$dir/whole.md"
whole=$?
[[ $whole == 0 || $whole == 1 ]] || fail "the whole run ended with status $whole"
for k in 1 2 3; do
  "$tool" "$@" --shard "$k/3" >"$dir/shard-$k.json" || fail "shard $k/3 ended with status $?"
done
"$tool" merge "$dir/shard-3.json" "$dir/shard-1.json" "$dir/shard-2.json" >"$dir/merged.md"
merged=$?
[[ $merged == "$whole" ]] || fail "the merge ended with status $merged, the whole run with $whole"
for report in whole merged; do
  [[ $(grep -c '^Ran ' "$dir/$report.md") == 1 ]] || fail "the $report report has no one Ran line"
  grep -v '^Ran ' "$dir/$report.md" >"$dir/$report.compared"
done
diff -u "$dir/whole.compared" "$dir/merged.compared" || fail "the merged report differs"
grep '^Ran ' "$dir/whole.md" "$dir/merged.md"

# refuses FILES... EXPECTED: the merge of FILES ends with status 2 and one line on
# standard error that contains EXPECTED.
refuses() {
  local expected=${*: -1}
  "$tool" merge "${@:1:$#-1}" >/dev/null 2>"$dir/error"
  local status=$?
  [[ $status == 2 ]] || fail "merge $* ended with status $status"
  [[ $(wc -l <"$dir/error") == 1 ]] || fail "merge $* did not say why in one line"
  grep -qF -- "$expected" "$dir/error" || fail "merge $*: $(cat "$dir/error")"
}
refuses "$dir/shard-1.json" "$dir/shard-3.json" "shard 2/3 is missing"
refuses "$dir/shard-1.json" "$dir/shard-2.json" "$dir/shard-2.json" "$dir/shard-3.json" \
  "shard 2/3 again"
refuses "$dir/whole.md" "$dir/whole.md: not JSON"
refuses "$dir/shard-1.json" "$dir/shard-4.json" "$dir/shard-4.json: cannot read it"
