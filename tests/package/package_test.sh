#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it as a user
# would (apt-get install ./vessik_*.deb), uses what it installed, removes it
# and checks that nothing of it is left. The packages the install pulled in
# are removed again, so the machine is as it was for the other tests.
# Needs root, or sudo. Usage: package_test.sh (scripts/test.sh runs it)
set -uo pipefail
cd "$(dirname "$0")/../.."
begin=$(date +%s)
fail=0
ok() { echo "ok   $*"; }
bad() { echo "FAIL $*"; fail=1; }
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -qq "$@"; }

if dpkg-query -W -f='${Status}' vessik 2>/dev/null | grep -q ' installed$'; then
  echo "FAIL a vessik package is installed already: this test installs and removes its own (apt-get purge vessik first)"
  exit 1
fi

VESSIK_JOBS=${VESSIK_JOBS:-$(nproc)} bash scripts/package.sh || { echo "FAIL scripts/package.sh"; exit 1; }
built=$(date +%s)
version=$(sed -n 's/^project(Vessik VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$PWD/build-deb/vessik_${version}_$arch.deb
[ -s "$deb" ] && ok "built ${deb##*/}" || { bad "no ${deb##*/}"; exit 1; }

# lintian on the .changes checks the source package (debian/ itself), the
# .buildinfo and the debug package too.
if lintian --fail-on error,warning "${deb%.deb}.changes"; then ok "lintian: no error, no warning"
else bad "lintian"; fi

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in usr/bin/vessik usr/bin/vessik-cli usr/share/applications/org.vessik.Vessik.desktop \
         usr/share/mime/packages/org.vessik.Vessik.xml usr/share/metainfo/org.vessik.Vessik.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/org.vessik.Vessik.svg \
         usr/share/man/man1/vessik.1.gz usr/share/man/man1/vessik-cli.1.gz usr/share/doc/vessik/copyright; do
  grep -qx "./$f" <<<"$contents" && ok "the package holds /$f" || bad "the package lacks /$f"
done

# What the install brings along besides the package; removed again afterwards
# if it is still only there for the package.
pulled=$(apt-get install -s "$deb" 2>/dev/null | sed -n 's/^Inst \([^ ]*\) .*/\1/p' | grep -vx vessik)
work=$(mktemp -d)
installed=0
cleanup() {
  if [ $installed = 1 ]; then apt purge vessik >/dev/null 2>&1; fi
  if [ -n "$pulled" ]; then
    local auto leftover=()
    auto=$(apt-mark showauto)
    for p in $pulled; do grep -qx "$p" <<<"$auto" && leftover+=("$p"); done
    [ ${#leftover[@]} -eq 0 ] || apt purge "${leftover[@]}" >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT

[ -z "$pulled" ] || echo "     the install also brings: $pulled"
if apt install "$deb" >"$work/apt.log" 2>&1; then installed=1; ok "apt-get install ./${deb##*/}"
else cat "$work/apt.log"; bad "apt-get install ./${deb##*/}"; exit 1; fi

# The installed programs, run as a user would, with the settings kept here.
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
out=$(/usr/bin/vessik-cli --version) && [ "$out" = "vessik-cli $version" ] && ok "vessik-cli --version" \
  || bad "vessik-cli --version said: $out"
(cd "$work" && /usr/bin/vessik-cli new m.tie) && ok "vessik-cli new m.tie" || bad "vessik-cli new"
out=$(cd "$work" && /usr/bin/vessik-cli check m.tie 2>&1) && ok "vessik-cli check m.tie" || bad "vessik-cli check: $out"
out=$(QT_QPA_PLATFORM=offscreen timeout 120 /usr/bin/vessik --exit-when-shown "$work/m.tie" 2>"$work/editor.err")
[ "$out" = shown ] && ok "vessik --exit-when-shown (offscreen)" || { bad "vessik --exit-when-shown said: $out"; cat "$work/editor.err"; }

# Manual pages: images made small drop /usr/share/man on install (a dpkg
# path-exclude); there the page is read from the package instead.
if grep -hs '^path-exclude' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* | grep -q '/usr/share/man'; then
  echo "     dpkg excludes /usr/share/man here: the page is read from the package, not the system"
  page=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/vessik-cli.1.gz | zcat | MANWIDTH=80 man -l - 2>/dev/null | col -b)
else
  where=$(man -w vessik-cli 2>&1) && [ "$where" = /usr/share/man/man1/vessik-cli.1.gz ] && ok "man -w vessik-cli: $where" \
    || bad "man -w vessik-cli said: $where"
  page=$(MANWIDTH=80 man -P cat vessik-cli 2>/dev/null | col -b)
fi
for part in NAME SYNOPSIS EXAMPLES "vessik-cli new first.tie" "--groups LIST"; do
  grep -q -- "$part" <<<"$page" && ok "the vessik-cli page shows \"$part\"" || bad "the vessik-cli page lacks \"$part\""
done

# A .tie file opens in the editor from a file manager: the type is known by
# its name and the desktop entry is the type's default.
grep -q '^50:application/x-talvoren-mission:\*\.tie$' /usr/share/mime/globs2 \
  && ok "the MIME database maps *.tie" || bad "the MIME database does not map *.tie"
out=$(xdg-mime query default application/x-talvoren-mission)
[ "$out" = org.vessik.Vessik.desktop ] && ok "xdg-mime: $out opens application/x-talvoren-mission" \
  || bad "xdg-mime query default application/x-talvoren-mission said: $out"

# Removed, nothing of it is left: no file it installed, no trace in the
# MIME and desktop databases the install updated.
files=$(dpkg -L vessik | while read -r p; do [ -d "$p" ] || echo "$p"; done)
if apt purge vessik >"$work/apt.log" 2>&1; then installed=0; ok "apt-get purge vessik"
else cat "$work/apt.log"; bad "apt-get purge vessik"; fi
dpkg-query -W -f='${Status}' vessik 2>/dev/null | grep -q ' installed$' && bad "vessik is still installed"
left=0
for f in $files; do [ -e "$f" ] && { bad "left behind: $f"; left=1; }; done
[ -e /usr/share/doc/vessik ] && { bad "left behind: /usr/share/doc/vessik"; left=1; }
[ $left = 0 ] && ok "none of the $(wc -w <<<"$files") files it installed is left"
grep -qs talvoren /usr/share/mime/globs2 && bad "the MIME database still maps *.tie"
grep -qs org.vessik.Vessik /usr/share/applications/mimeinfo.cache && bad "the desktop database still names the entry"

end=$(date +%s)
echo "package test: $((end - begin)) s, of which the package build $((built - begin)) s"
exit $fail
