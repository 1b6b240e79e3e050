#!/usr/bin/env bash
# Long fuzzing runs for volume, beside other work: the optimised builds of the
# reader's harness (the costly checks on shares of the inputs, see
# fuzz/CMakeLists.txt) and of the import harnesses (arbitrary text, and valid
# text forms changed one value at a time), in slices on the corpora run.sh grows.
#
#   fuzz/volume.sh HOURS [SLICE_MINUTES] [WORKERS]
#
# WORKERS (or FUZZ_WORKERS; default 1) processes fuzz each slice at once
# (libFuzzer's -fork), sharing its corpus. Prints each slice's executions and
# coverage (edges at its start and end) and appends them to
# build-fuzz/volume.log; a finding stops the run and is kept in
# fuzz/regressions/ as run.sh keeps it.
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:?hours}
slice=$((${2:-20} * 60))
workers=${3:-${FUZZ_WORKERS:-1}}
build=build-fuzz
CXX=${FUZZ_CXX:-clang++} cmake -S fuzz -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-2}" --target mission_fuzzer_volume import_fuzzer_fast \
  import_structured_fuzzer_fast make_corpus make_text_corpus
mkdir -p "$build/corpus" "$build/text-corpus" "$build/structured-corpus" "$build/findings" fuzz/regressions
"$build/make_corpus" "$build/corpus" fuzz/regressions
"$build/make_text_corpus" "$build/text-corpus"
"$build/make_text_corpus" "$build/structured-corpus"
# Long enough for the largest text seed, which a shorter limit would cut.
text_max_len=$(find "$build/text-corpus" "$build/structured-corpus" -type f -printf '%s\n' | sort -n | tail -n1)
text_max_len=$(( text_max_len > 400000 ? text_max_len : 400000 ))

# slice PROGRAM CORPUS DICT MAX_LEN SECONDS [OPTION...]
run_slice() {
  local program=$1 corpus=$2 dict=$3 max_len=$4 secs=$5 log="$build/$1.volume.log" status=0
  shift 5
  local fork=()
  [ "$workers" -gt 1 ] && fork=(-fork="$workers")
  local dict_option=()
  [ -n "$dict" ] && dict_option=(-dict="$dict")
  "$build/$program" "${fork[@]}" -max_total_time="$secs" -max_len="$max_len" "${dict_option[@]}" "$@" \
    -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$build/findings/" "$corpus" >"$log" 2>&1 || status=$?
  local start end runs
  if [ "$workers" -gt 1 ]; then
    # -fork: the status lines of the whole slice ("#RUNS: cov: EDGES ...").
    start=$(grep -m1 -oE '^#[0-9]+: cov: [0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
    end=$(grep -oE '^#[0-9]+: cov: [0-9]+' "$log" | tail -n1 | grep -oE '[0-9]+$' || echo '?')
    runs=$(grep -oE '^#[0-9]+:' "$log" | tail -n1 | tr -d '#:' || echo 0)
  else
    start=$(grep -m1 -oE 'INITED cov: [0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
    end=$(grep -oE '(DONE|pulse|NEW|REDUCE) +cov: [0-9]+' "$log" | tail -n1 | grep -oE '[0-9]+$' || echo '?')
    runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)
  fi
  [ -n "$runs" ] || runs=0
  echo "$(date -u +%FT%TZ) $program runs=$runs cov_start=$start cov_end=$end secs=$secs workers=$workers" |
    tee -a "$build/volume.log"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    local input
    for input in $(grep -oE "$build/findings/[^ ]+" "$log" | sort -u); do
      [ -f "$input" ] || continue
      if [ "$program" != mission_fuzzer_volume ]; then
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
  # Inputs that run long (texts of 32,767 characters made up from two bytes)
  # are mutated less often than quick ones: about 1.4 times the executions.
  run_slice mission_fuzzer_volume "$build/corpus" fuzz/mission.dict 65536 $(( left < slice ? left : slice )) \
    -entropic_scale_per_exec_time=1
  left=$(( end - $(date +%s) ))
  [ "$left" -gt 30 ] || break
  run_slice import_fuzzer_fast "$build/text-corpus" fuzz/import.dict "$text_max_len" $(( left < slice / 4 ? left : slice / 4 ))
  left=$(( end - $(date +%s) ))
  [ "$left" -gt 30 ] || break
  run_slice import_structured_fuzzer_fast "$build/structured-corpus" "" "$text_max_len" \
    $(( left < slice / 4 ? left : slice / 4 ))
done
awk '{ split($3, r, "="); n[$2] += r[2] } END { for (p in n) print p, "total runs:", n[p] }' "$build/volume.log"
