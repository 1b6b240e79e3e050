#!/usr/bin/env bash
# Builds the fuzzing harnesses with clang into build-fuzz/ and runs them.
#
#   fuzz/run.sh [SECONDS]     (or FUZZ_SECONDS; default 180)
#
# A third of the time (IMPORT_FUZZ_SECONDS overrides) goes to the text
# harnesses, in equal parts: import of arbitrary text, import of valid text
# forms changed one value at a time, and the fragment reader. The rest is
# split between two builds of the reader's harness, one process at a time on a
# shared corpus: first the optimised build without sanitizers, for volume, then
# the build with AddressSanitizer and UndefinedBehaviorSanitizer, which also
# replays everything the first one found. FUZZ_FAST_SHARE (percent, default
# 50) sets that split; 100 gives a long run the most executions. A twelfth of
# the whole (at least 2 seconds; FLOW_FUZZ_SECONDS overrides) is set aside
# before these shares, for a last run, under the sanitizers, of the mission
# flow kept up to date through edits against one worked out afresh.
#
# Any crash, leak, timeout, sanitizer report or broken round trip fails the
# run; the mission file that caused it is kept in fuzz/regressions/, which the
# ordinary tests replay.
# The corpus grows in build-fuzz/corpus across runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-180}}
flow_seconds=${FLOW_FUZZ_SECONDS:-$((seconds / 12 > 2 ? seconds / 12 : 2))}
seconds=$((seconds > flow_seconds ? seconds - flow_seconds : 1))
import_seconds=${IMPORT_FUZZ_SECONDS:-$((seconds / 3))}
seconds=$((seconds > import_seconds ? seconds - import_seconds : 1))
fast_share=${FUZZ_FAST_SHARE:-50}
build=build-fuzz

CXX=${FUZZ_CXX:-clang++} cmake -S fuzz -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-2}" --target mission_fuzzer_fast mission_fuzzer import_fuzzer \
  import_structured_fuzzer fragment_fuzzer flow_fuzzer make_corpus make_text_corpus make_flow_corpus

mkdir -p "$build/corpus" "$build/findings" fuzz/regressions
"$build/make_corpus" "$build/corpus" fuzz/regressions

# run_fuzzer PROGRAM SECONDS: fuzzes the mission reader; on a finding, keeps
# the mission file in fuzz/regressions/ and fails.
run_fuzzer() {
  local program=$1 secs=$2 log="$build/$1.log" status=0
  [ "$secs" -gt 0 ] || return 0
  echo "$program: ${secs}s"
  # Inputs hold no fixed blocks (see missioninput.h), so a few flight groups
  # fit in the length limit.
  "$build/$program" \
    -max_total_time="$secs" -max_len=65536 -dict=fuzz/mission.dict \
    -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$build/findings/" \
    "$build/corpus" >"$log" 2>&1 || status=$?
  grep -E '^(stat::|Done )' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$log"
    local input
    for input in $(grep -oE "$build/findings/[^ ]+" "$log" | sort -u); do
      [ -f "$input" ] || continue
      local name
      name=$(basename "$input")
      VESSIK_FUZZ_EXPAND="fuzz/regressions/$name.tie" timeout 120 \
        "$build/mission_fuzzer_fast" "$input" >/dev/null 2>&1 || true
      echo "kept fuzz/regressions/$name.tie" >&2
    done
    echo "fuzzing failed ($program, exit $status)" >&2
    exit 1
  fi
}

fast=$((seconds * fast_share / 100))
run_fuzzer mission_fuzzer_fast "$fast"
run_fuzzer mission_fuzzer $((seconds - fast))
echo "fuzzing: no failure in ${seconds}s"

# The text harnesses: their own corpora, findings kept beside the reader's.
mkdir -p "$build/text-corpus" "$build/structured-corpus" "$build/fragment-corpus"
"$build/make_text_corpus" "$build/text-corpus" "$build/fragment-corpus"
"$build/make_text_corpus" "$build/structured-corpus"
# Long enough for the largest seed, which a shorter limit would cut.
text_max_len=$(find "$build/text-corpus" "$build/structured-corpus" -type f -printf '%s\n' | sort -n | tail -n1)
text_max_len=$(( text_max_len > 400000 ? text_max_len : 400000 ))

# run_text_fuzzer PROGRAM CORPUS PREFIX SECONDS [OPTION...]
run_text_fuzzer() {
  local program=$1 corpus=$2 prefix=$3 secs=$4 status=0 log="$build/$1.log"
  shift 4
  [ "$secs" -gt 0 ] || return 0
  echo "$program: ${secs}s"
  "$build/$program" \
    -max_total_time="$secs" -len_control=0 -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="fuzz/regressions/$prefix-" "$@" "$corpus" >"$log" 2>&1 || status=$?
  grep -E '^(stat::|Done )' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$log"
    echo "$program failed (exit $status); the failing input is in fuzz/regressions/:" >&2
    ls -t fuzz/regressions | head -n 5 >&2
    exit 1
  fi
}

text_seconds=$((import_seconds / 3))
run_text_fuzzer import_fuzzer "$build/text-corpus" import "$text_seconds" \
  -max_len="$text_max_len" -dict=fuzz/import.dict
run_text_fuzzer import_structured_fuzzer "$build/structured-corpus" import "$text_seconds" -max_len="$text_max_len"
run_text_fuzzer fragment_fuzzer "$build/fragment-corpus" fragment $((import_seconds - 2 * text_seconds)) \
  -max_len="$text_max_len" -dict=fuzz/import.dict
echo "text fuzzing: no failure in ${import_seconds}s"

# The flow harness: small missions built from the input and edited; its
# inputs hold no mission file, so its findings stay in the fuzzer's format.
mkdir -p "$build/flow-corpus"
"$build/make_flow_corpus" "$build/flow-corpus"
run_text_fuzzer flow_fuzzer "$build/flow-corpus" flow "$flow_seconds" -max_len=8192
echo "flow fuzzing: no failure in ${flow_seconds}s"
