#!/usr/bin/env bash
# Long fuzzing runs for volume, beside other work: the optimised builds of the
# reader's harness (text round trip on one input in 64) and of the import
# harness, alternating in slices on the corpora run.sh grows.
#
#   fuzz/volume.sh HOURS [SLICE_MINUTES]
#
# Prints each slice's executions and coverage (edges at its start and end) and
# appends them to build-fuzz/volume.log; a finding stops the run and is kept
# in fuzz/regressions/ as run.sh keeps it.
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:?hours}
slice=$((${2:-20} * 60))
build=build-fuzz
CXX=${FUZZ_CXX:-clang++} cmake -S fuzz -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-2}" --target mission_fuzzer_volume import_fuzzer_fast make_corpus make_text_corpus
mkdir -p "$build/corpus" "$build/text-corpus" "$build/findings" fuzz/regressions
"$build/make_corpus" "$build/corpus" fuzz/regressions
"$build/make_text_corpus" "$build/text-corpus"

# slice PROGRAM CORPUS DICT MAX_LEN SECONDS
run_slice() {
  local program=$1 corpus=$2 dict=$3 max_len=$4 secs=$5 log="$build/$1.volume.log" status=0
  "$build/$program" -max_total_time="$secs" -max_len="$max_len" -dict="$dict" \
    -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$build/findings/" "$corpus" >"$log" 2>&1 || status=$?
  local start end runs
  start=$(grep -m1 -oE 'INITED cov: [0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
  end=$(grep -oE '(DONE|pulse|NEW|REDUCE) +cov: [0-9]+' "$log" | tail -n1 | grep -oE '[0-9]+$' || echo '?')
  runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)
  echo "$(date -u +%FT%TZ) $program runs=$runs cov_start=$start cov_end=$end" | tee -a "$build/volume.log"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    local input
    for input in $(grep -oE "$build/findings/[^ ]+" "$log" | sort -u); do
      [ -f "$input" ] || continue
      if [ "$program" = import_fuzzer_fast ]; then
        cp "$input" "fuzz/regressions/import-$(basename "$input")"
      else
        VESSIK_FUZZ_EXPAND="fuzz/regressions/$(basename "$input").tie" timeout 120 \
          "$build/mission_fuzzer_volume" "$input" >/dev/null 2>&1 || true
      fi
      echo "kept $(ls -t fuzz/regressions | head -n1)" >&2
    done
    echo "fuzzing failed ($program, exit $status)" >&2
    exit 1
  fi
}

end=$(( $(date +%s) + $(awk "BEGIN{print int($hours * 3600)}") ))
while [ "$(date +%s)" -lt "$end" ]; do
  left=$(( end - $(date +%s) ))
  run_slice mission_fuzzer_volume "$build/corpus" fuzz/mission.dict 65536 $(( left < slice ? left : slice ))
  left=$(( end - $(date +%s) ))
  [ "$left" -gt 30 ] || break
  run_slice import_fuzzer_fast "$build/text-corpus" fuzz/import.dict 65536 $(( left < slice / 2 ? left : slice / 2 ))
done
awk '{ split($3, r, "="); n[$2] += r[2] } END { for (p in n) print p, "total runs:", n[p] }' "$build/volume.log"
