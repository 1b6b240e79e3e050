#!/usr/bin/env bash
# Builds the editor and draws its main window, with a small sample mission
# loaded, into docs/main-window.png (the picture in the README). Runs without
# a display: the window is drawn off screen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VESSIK_BUILD:-$root/build}"
out="${1:-$root/docs/main-window.png}"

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
