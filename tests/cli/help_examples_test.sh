#!/usr/bin/env bash
# The examples in vessik-cli --help (and so in its manual page) are run as
# written, one after the other in an empty folder, and every command and
# option the help lists is shown in at least one of them.
# Usage: help_examples_test.sh VESSIK-CLI
set -uo pipefail
cli=$(realpath "$1")
fail=0
help=$("$cli" --help) || { echo "FAIL vessik-cli --help"; exit 1; }

examples=$(sed -n 's/^  \$ //p' <<<"$help")
[ -n "$examples" ] || { echo "FAIL --help shows no examples"; exit 1; }
# The first word of each entry under Commands:, each option under Options:.
commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z]\+\) .*/\1/p' <<<"$help" | sort -u)
# An option with two spellings ("-h, --help") needs an example of one of them.
options=$(sed -n '/^Options:/,/^$/s/^  \(-[^ ].*\)/\1/p' <<<"$help" | sed 's/  .*//; s/ [A-Z]\+$//; s/, /|/g')
[ -n "$commands" ] && [ -n "$options" ] || { echo "FAIL cannot read the commands and options from --help"; exit 1; }
for word in $commands $options; do
  if grep -Eq -- "(^| )vessik-cli( [^|]*)? ($word)( |$)" <<<"$examples"; then
    echo "ok   an example shows $word"
  else
    echo "FAIL no example shows $word"; fail=1
  fi
done

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" && ln -s "$cli" "$work/bin/vessik-cli"
cd "$work" || exit 1
while IFS= read -r line; do
  if out=$(HOME=$work XDG_DATA_HOME=$work/data PATH=$work/bin:$PATH bash -o pipefail -c "$line" 2>&1); then
    echo "ok   \$ $line"
  else
    echo "FAIL \$ $line"; echo "$out" | head -n 5; fail=1
  fi
done <<<"$examples"
exit $fail
