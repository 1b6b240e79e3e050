#!/usr/bin/env bash
# Installs the build into a staging folder, as a package build does, and
# checks the tree a desktop needs, with the freedesktop validators where
# they are installed.
# Usage: install_test.sh BUILD-DIR STAGE-DIR APP-ID VERSION
set -uo pipefail
build=$1 stage=$2 id=$3 version=$4
fail=0
note() { echo "$*"; }
bad() { echo "FAIL $*"; fail=1; }

rm -rf "$stage"
if ! DESTDIR="$stage" "${CMAKE:-cmake}" --install "$build" --prefix /usr >"$stage.log" 2>&1; then
  cat "$stage.log"; echo "FAIL cmake --install"; exit 1
fi
root=$stage/usr

for f in bin/vessik bin/vessik-cli; do
  [ -x "$root/$f" ] && note "ok   $f" || bad "$f missing or not executable"
done
desktop=$root/share/applications/$id.desktop
mime=$root/share/mime/packages/$id.xml
icon=$root/share/icons/hicolor/scalable/apps/$id.svg
meta=$root/share/metainfo/$id.metainfo.xml
for f in "$desktop" "$mime" "$icon" "$meta"; do
  [ -s "$f" ] && note "ok   ${f#"$root"/}" || bad "${f#"$root"/} missing or empty"
done
# The manual pages, where this build made them (help2man is optional here).
for page in vessik vessik-cli; do
  if [ -f "$build/man/$page.1" ]; then
    [ -s "$root/share/man/man1/$page.1" ] && note "ok   share/man/man1/$page.1" || bad "share/man/man1/$page.1 missing"
  else
    note "skip share/man/man1/$page.1 (not made: no help2man)"
  fi
done
[ $fail -eq 0 ] || exit 1

# The installed programs run and carry the build's version.
out=$("$root/bin/vessik-cli" --version) && [ "$out" = "vessik-cli $version" ] \
  && note "ok   installed vessik-cli --version" || bad "installed vessik-cli --version said: $out"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/vessik" --version) && [ "$out" = "vessik $version" ] \
  && note "ok   installed vessik --version" || bad "installed vessik --version said: $out"

# The pieces name each other: the entry starts the installed program, shows
# the installed icon and opens the type the MIME entry declares.
grep -qx "Exec=vessik %f" "$desktop" || bad "desktop entry does not start vessik with a file"
grep -qx "Icon=$id" "$desktop" || bad "desktop entry's icon is not $id"
grep -q 'MimeType=application/x-talvoren-mission;' "$desktop" || bad "desktop entry does not open missions"
grep -q "<release version=\"$version\"" "$meta" || bad "metainfo's release is not $version"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" && note "ok   desktop-file-validate" || bad "desktop-file-validate"
else
  note "skip desktop-file-validate (not installed)"
fi
if command -v appstreamcli >/dev/null; then
  # The tree, not only the file: it also checks that the launchable names an
  # installed desktop entry. --strict fails on warnings too.
  appstreamcli validate-tree --strict --no-net "$root" && note "ok   appstreamcli validate-tree" \
    || bad "appstreamcli validate-tree"
else
  note "skip appstreamcli (not installed)"
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$icon" "$mime" && note "ok   xmllint (icon, MIME entry)" || bad "xmllint"
fi
# Building the MIME database from the installed entry proves that the entry
# parses and maps *.tie to the type.
if command -v update-mime-database >/dev/null; then
  cp -r "$root/share/mime" "$stage/mime-db"
  if update-mime-database "$stage/mime-db" >/dev/null 2>&1 \
     && grep -q '^50:application/x-talvoren-mission:\*\.tie$' "$stage/mime-db/globs2"; then
    note "ok   update-mime-database maps *.tie"
  else
    bad "update-mime-database does not map *.tie"; cat "$stage/mime-db/globs2" 2>/dev/null
  fi
fi
exit $fail
