#!/usr/bin/env bash
# Builds the fuzzing harnesses with clang into build-fuzz/ and runs them.
#
#   fuzz/run.sh [SECONDS]     (or FUZZ_SECONDS; default 180)
#
# A third of the time (IMPORT_FUZZ_SECONDS overrides) goes to the import
# harness, which gives arbitrary text to the text form's import. The rest is
# split between two builds of the reader's harness, one process at a time on a
# shared corpus: first the optimised build without sanitizers, for volume, then
# the build with AddressSanitizer and UndefinedBehaviorSanitizer, which also
# replays everything the first one found. FUZZ_FAST_SHARE (percent, default
# 50) sets that split; 100 gives a long run the most executions.
#
# Any crash, leak, timeout, sanitizer report or broken round trip fails the
# run; the mission file that caused it is kept in fuzz/regressions/, which the
# ordinary tests replay.
# The corpus grows in build-fuzz/corpus across runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-180}}
import_seconds=${IMPORT_FUZZ_SECONDS:-$((seconds / 3))}
seconds=$((seconds > import_seconds ? seconds - import_seconds : 1))
fast_share=${FUZZ_FAST_SHARE:-50}
build=build-fuzz

CXX=${FUZZ_CXX:-clang++} cmake -S fuzz -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-2}"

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

# The import harness: its own corpus, findings kept beside the reader's.
import_status=0
mkdir -p "$build/text-corpus"
"$build/make_text_corpus" "$build/text-corpus"
"$build/import_fuzzer" \
  -max_total_time="$import_seconds" -max_len=400000 -len_control=0 -dict=fuzz/import.dict \
  -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
  -artifact_prefix=fuzz/regressions/import- \
  "$build/text-corpus" >"$build/import-fuzz.log" 2>&1 || import_status=$?
grep -E '^(stat::|Done )' "$build/import-fuzz.log" || true
if [ "$import_status" -ne 0 ]; then
  tail -n 80 "$build/import-fuzz.log"
  echo "import fuzzing failed (exit $import_status); the failing input is in fuzz/regressions/:" >&2
  ls -t fuzz/regressions | head -n 5 >&2
  exit 1
fi
echo "import fuzzing: no failure in ${import_seconds}s"
