#!/usr/bin/env bash
# Builds the editor and draws its main window, with a small sample mission
# loaded, into docs/main-window.png, and the Flow window of a sample whose
# groups arrive one after another into docs/flow-window.png (the pictures in
# the README). Runs without a display: the windows are drawn off screen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VESSIK_BUILD:-$root/build}"
out="${1:-$root/docs/main-window.png}"
flow_out="${2:-$root/docs/flow-window.png}"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target vessik vessik-cli

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The sample: the default new mission with its one flight group copied into
# five, each given a name, a craft type, a count and an allegiance. A mission
# file is a 9200-byte header, then 3646 bytes per flight group; in a flight
# group the name is at byte 0 (20 bytes), the count's copy at 105, the craft
# type at 107, the count at 108 and the allegiance at 112. The flight group
# count is the word at byte 2 of the file.
"$build/cli/vessik-cli" new "$work/new.tie"
header=9200 record=3646
head -c "$header" "$work/new.tie" > "$work/sample.tie"
names=("Red" "Gold" "Alpha" "Obsidian" "Kappa")
crafts=(1 3 5 42 17)
counts=(4 3 6 1 2)
iffs=(0 0 1 1 2)
put_byte() {  # file offset value
    printf "$(printf '\\%03o' "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
for i in "${!names[@]}"; do
    dd if="$work/new.tie" of="$work/fg.bin" iflag=skip_bytes,count_bytes skip="$header" count="$record" status=none
    name="${names[$i]}"
    dd if=/dev/zero of="$work/fg.bin" bs=1 count=20 conv=notrunc status=none
    printf '%s' "$name" | dd of="$work/fg.bin" bs=1 conv=notrunc status=none
    put_byte "$work/fg.bin" 107 "${crafts[$i]}"
    put_byte "$work/fg.bin" 108 "${counts[$i]}"
    put_byte "$work/fg.bin" 105 "${counts[$i]}"
    put_byte "$work/fg.bin" 112 "${iffs[$i]}"
    cat "$work/fg.bin" >> "$work/sample.tie"
done
tail -c +$((header + record + 1)) "$work/new.tie" >> "$work/sample.tie"
put_byte "$work/sample.tie" 2 "${#names[@]}"

mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=offscreen "$build/app/vessik" --screenshot "$out" "$work/sample.tie"
echo "wrote $out"

# The flow sample: Gold arrives 0:30 after Red, Alpha 1:15 after Gold,
# Obsidian through Gold once Alpha is destroyed, and Kappa waits for itself
# (so its "must" goal of being destroyed can never be met). In a flight
# group the first arrival trigger is at byte 136 (condition, target class,
# target index), the delay at 170 (minutes) and 171 (seconds), the
# mothership at 194 and the method at 195; goal 1's condition is at 2827.
cp "$work/sample.tie" "$work/flow.tie"
put_fg() {  # group (1-based) offset value
    put_byte "$work/flow.tie" $((header + ($1 - 1) * record + $2)) "$3"
}
waits() {  # group condition target-group
    put_fg "$1" 136 "$2"; put_fg "$1" 137 1; put_fg "$1" 138 $(($3 - 1))
}
waits 2 1 1; put_fg 2 171 30
waits 3 1 2; put_fg 3 170 1; put_fg 3 171 15
waits 4 2 3; put_fg 4 195 1; put_fg 4 194 1
waits 5 1 5; put_fg 5 2827 2
QT_QPA_PLATFORM=offscreen "$build/app/vessik" --screenshot-flow "$flow_out" "$work/flow.tie"
echo "wrote $flow_out"
