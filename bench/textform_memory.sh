#!/bin/bash
# Peak memory and wall time of export and import of a large mission, whole
# processes (/usr/bin/time -v), medians of RUNS runs, optionally side by side
# with another build's vessik-cli:
#   bench/textform_memory.sh BUILD [OTHER_CLI] [GROUPS] [RUNS]
# BUILD holds bench/make_mission and cli/vessik-cli. Files go to a temporary
# folder that is removed afterwards.
set -euo pipefail
build=${1:?usage: textform_memory.sh BUILD [OTHER_CLI] [GROUPS] [RUNS]}
other=${2:-}
groups=${3:-32767}
runs=${4:-3}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/make_mission" "$groups" "$dir/m.tie"
"$build/cli/vessik-cli" export "$dir/m.tie" -o "$dir/m.json"
size=$(stat -c %s "$dir/m.tie")
echo "mission: $groups flight groups, $((size >> 20)) MiB; text $(( $(stat -c %s "$dir/m.json") >> 20 )) MiB; load $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# measure CLI NAME ARGS...: prints NAME, median seconds and median peak MiB.
measure() {
    local cli=$1 name=$2; shift 2
    local times=() peaks=()
    for _ in $(seq "$runs"); do
        /usr/bin/time -v -o "$dir/time" "$cli" "$@" >/dev/null
        times+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; print s}' "$dir/time")")
        peaks+=("$(awk -F': ' '/Maximum resident/ {print $2}' "$dir/time")")
    done
    local t p
    t=$(printf '%s\n' "${times[@]}" | median)
    p=$(printf '%s\n' "${peaks[@]}" | median)
    printf '%-34s %7.2f s %7d MiB  %.2fx the mission\n' "$name" "$t" $((p >> 10)) "$(echo "$p * 1024 / $size" | bc -l)"
}

for cli in "$build/cli/vessik-cli" $other; do
    echo "$cli"
    measure "$cli" "  export (standard output)" export "$dir/m.tie"
    measure "$cli" "  export -o" export "$dir/m.tie" -o "$dir/out.json"
    measure "$cli" "  import" import "$dir/m.json" "$dir/back.tie" --force --no-backup
    cmp "$dir/m.tie" "$dir/back.tie"
    measure "$cli" "  copy, for comparison" copy "$dir/m.tie" "$dir/copy.tie" --force --no-backup
done
