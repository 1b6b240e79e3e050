#!/usr/bin/env bash
# Builds the reader's fuzzing harness with clang into build-fuzz/ and runs it for
# FUZZ_SECONDS (default 180), of which the import harness (text form given to
# import) takes IMPORT_FUZZ_SECONDS (default a third). Any crash, leak, timeout or sanitizer report fails
# the run; the input that caused it is kept in fuzz/regressions/, which the
# ordinary tests replay. The corpus grows in build-fuzz/corpus across runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-180}
import_seconds=${IMPORT_FUZZ_SECONDS:-$((seconds / 3))}
seconds=$((seconds > import_seconds ? seconds - import_seconds : 1))
build=build-fuzz

CXX=${FUZZ_CXX:-clang++} cmake -S fuzz -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-2}"

mkdir -p "$build/corpus" fuzz/regressions
"$build/make_corpus" "$build/corpus"

log="$build/fuzz.log"
status=0
# Seeds reach about 140 KB; the length limit leaves room for mutations to grow
# counts and string lengths.
"$build/mission_fuzzer" \
  -max_total_time="$seconds" -max_len=400000 -len_control=0 \
  -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
  -artifact_prefix=fuzz/regressions/ \
  "$build/corpus" fuzz/regressions >"$log" 2>&1 || status=$?

grep -E '^(stat::|Done )' "$log" || true
if [ "$status" -ne 0 ]; then
  tail -n 80 "$log"
  echo "fuzzing failed (exit $status); the failing input is in fuzz/regressions/:" >&2
  ls -t fuzz/regressions | head -n 5 >&2
  exit 1
fi
echo "fuzzing: no failure in ${seconds}s"

# The import harness: its own corpus, findings kept beside the reader's.
mkdir -p "$build/text-corpus"
"$build/make_text_corpus" "$build/text-corpus"
"$build/import_fuzzer" \
  -max_total_time="$import_seconds" -max_len=400000 -len_control=0 \
  -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
  -artifact_prefix=fuzz/regressions/import- \
  "$build/text-corpus" >"$build/import-fuzz.log" 2>&1 || status=$?
grep -E '^(stat::|Done )' "$build/import-fuzz.log" || true
if [ "$status" -ne 0 ]; then
  tail -n 80 "$build/import-fuzz.log"
  echo "import fuzzing failed (exit $status); the failing input is in fuzz/regressions/:" >&2
  ls -t fuzz/regressions | head -n 5 >&2
  exit 1
fi
echo "import fuzzing: no failure in ${import_seconds}s"
