#!/usr/bin/env bash
# The Debian package made from this build: its fields and files, the
# desktop entry and metainfo validated, every library the game links to
# provided by a package it depends on, then installed with dpkg into a
# throwaway root, run from there (--version and a replay), and removed.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
no() { echo "FAIL: $*"; fail=1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
names=" $(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/ //g' | tr '\n' ' ')"
[ "$(dpkg-deb -f "$deb" Package)" = gorimon ] || no "package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || no "section"
for p in libsdl2-2.0-0 libfreetype6 libfontconfig1 libpng16-16 fonts-ipafont-gothic; do
  [[ "$names" == *" $p "* ]] || no "Depends lacks $p: $depends"
done
# Every dependency is met by this machine's packages, versions included.
while read -r p op v; do
  have=$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null) || { no "dependency $p is not installed here"; continue; }
  if [ -n "$op" ]; then
    dpkg --compare-versions "$have" "$(sed 's/>=/ge/; s/<=/le/; s/>>/gt/; s/<</lt/; s/^=$/eq/' <<<"$op")" "$v" ||
      no "$p $have does not satisfy ($op $v)"
  fi
done < <(echo "$depends" | tr ',' '\n' | sed 's/[()]//g')

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in usr/bin/gorimon usr/share/applications/gorimon.desktop usr/share/metainfo/org.gorimon.gorimon.metainfo.xml \
         usr/share/man/man6/gorimon.6.gz usr/share/icons/hicolor/16x16/apps/gorimon.png \
         usr/share/icons/hicolor/32x32/apps/gorimon.png usr/share/icons/hicolor/128x128/apps/gorimon.png \
         usr/share/gorimon/2.wav usr/share/gorimon/3.wav usr/share/gorimon/4.wav usr/share/gorimon/5.wav \
         usr/share/gorimon/6.wav; do
  grep -qx "./$f" <<<"$contents" || no "the package lacks /$f"
done

# Installed into a throwaway root with its own dpkg database.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
asroot=()
[ "$(id -u)" = 0 ] || asroot=(--force-not-root)
dpkg "${asroot[@]}" --root="$root" --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; exit 1; }
exe="$root/usr/bin/gorimon"
# The libraries the installed game links to come from packages it names.
for elf in "$exe"; do
loaded=$(ldd "$elf")
for needed in $(readelf -d "$elf" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
  # ldd shows the dynamic loader by its path alone
  lib=$(awk -v n="$needed" '$1 == n && $3 ~ /^\// {print $3} $1 ~ "/" n "$" {print $1}' <<<"$loaded")
  [ -n "$lib" ] || { no "$needed is not found"; continue; }
  owner=$(dpkg -S "$lib" 2>/dev/null || dpkg -S "$(readlink -f "$lib")" 2>/dev/null) || { no "no package owns $lib"; continue; }
  owner=${owner%%:*}
  [[ "$names" == *" $owner "* ]] || no "$needed comes from $owner, which Depends does not name"
done
done

desktop-file-validate "$root/usr/share/applications/gorimon.desktop" || no "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.gorimon.gorimon.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log"; no "appstreamcli validate"; }
grep -q '<name xml:lang="ja">ごりもんのラーメン屋</name>' "$root/usr/share/metainfo/org.gorimon.gorimon.metainfo.xml" ||
  no "metainfo lacks the Japanese name"
zcat "$root/usr/share/man/man6/gorimon.6.gz" >"$work/gorimon.6"
warnings=$(groff -man -Tutf8 -ww -z "$work/gorimon.6" 2>&1)
[ -z "$warnings" ] || no "man page: $warnings"
for section in OPTIONS KEYS FILES "EXIT STATUS"; do
  grep -q "^\.SH $section\$" "$work/gorimon.6" || no "man page lacks $section"
done

# The installed game runs: its version, and a replay to the day's first play.
[ "$("$exe" --version)" = "gorimon $version" ] || no "--version says '$("$exe" --version)', want $version"
printf '6200 key Enter\n10300 shot %s\n10400 end\n' "$work/play.png" >"$work/play.txt"
XDG_STATE_HOME="$work/state" "$exe" --replay "$work/play.txt" --trace "$work/play.trace" || no "replay status $?"
[ -s "$work/play.png" ] || no "the replay wrote no picture"
grep -q '"phase":100' "$work/play.trace" || no "the replay did not reach play"
# Without a display the installed game says so.
said=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME="$work/state" "$exe" 2>&1) && no "started without a display"
[[ "$said" == *"no display"* ]] || no "without a display it said: $said"

dpkg "${asroot[@]}" --root="$root" -P gorimon >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
left=$(find "$root" -type f -not -path "$root/var/*")
[ -z "$left" ] || no "files left after removal: $left"
[ $fail = 0 ] && echo "package test passed ($(basename "$deb"))"
exit $fail
