#!/usr/bin/env bash
# usage: package_test.sh OUT
# The Debian packages that packaging/deb.sh built into OUT (source and
# binary, the project as maintainer): lintian finds no error or warning;
# the fields, the files and the metadata tell the truth (version, licence,
# releases, the manual page against --help and the variables the code
# reads); installed with dpkg into a throwaway root, the game runs from
# /usr/games (--version and a replay), and a purge leaves nothing behind.
# Source packages built for a named maintainer check DEBFULLNAME/DEBEMAIL.
set -euo pipefail
out=$(cd "${1:?usage: package_test.sh OUT}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
xvfb= traced=
trap '[ -n "$traced" ] && kill -9 "$traced" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
fail=0
no() { echo "FAIL: $*"; fail=1; }

changes=$(ls "$out"/gorimon_*.changes)
deb=$(ls "$out"/gorimon_*_*.deb)
dsc=$(ls "$out"/gorimon_*.dsc)

# lintian over everything the build made: source, binary, debug symbols.
echo "lintian $(basename "$changes"):"
lint() { lintian --fail-on error,warning "$@" >"$work/lintian.log" 2>&1; }
lint --display-level '>=pedantic' --display-experimental --show-overrides "$changes" || no "lintian reports an error or a warning"
grep -v '^running with root privileges' "$work/lintian.log" || echo "(nothing)"

# One version everywhere: CMake's project, the changelog, the package.
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -SVersion)
cmake_version=$(sed -n 's/^project(gorimon VERSION \([^ )]*\).*/\1/p' "$src/CMakeLists.txt")
[ "$version" = "$cmake_version" ] || no "debian/changelog has $version, CMakeLists.txt $cmake_version"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || no "the package's version is $(dpkg-deb -f "$deb" Version)"
[ "$(sed -n 's/^Version: //p' "$dsc")" = "$version" ] || no "the source package's version"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = gorimon ] || no "package name"
[ "$(field Section)" = games ] || no "section: $(field Section)"
[ "$(field Maintainer)" = "The gorimon developers <gorimon@gorimon.invalid>" ] ||
  no "Maintainer without DEBFULLNAME/DEBEMAIL: $(field Maintainer)"
grep -qx 'Rules-Requires-Root: no' "$src/debian/control" || no "Rules-Requires-Root"
depends=$(field Depends)
names=" $(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/ //g' | tr '\n' ' ')"
for p in libsdl2-2.0-0 libfreetype6 libfontconfig1 libpng16-16 libx11-6 fonts-ipafont-gothic fonts-liberation2; do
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

# The licence: the copyright file carries LICENSE's text word for word.
sed -n '/^ Permission/,$p' "$src/debian/copyright" | sed 's/^ //; s/^\.$//' >"$work/copyright.txt"
sed -n '/^Permission/,$p' "$src/LICENSE" | diff -u - "$work/copyright.txt" >&2 ||
  no "debian/copyright's licence text differs from LICENSE"
grep -q '^Copyright (c) [0-9]* the gorimon developers$' "$src/LICENSE" || no "LICENSE names no copyright holder"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in usr/games/gorimon usr/share/applications/gorimon.desktop usr/share/metainfo/org.gorimon.gorimon.metainfo.xml \
         usr/share/man/man6/gorimon.6.gz usr/share/doc/gorimon/copyright usr/share/doc/gorimon/changelog.gz \
         usr/share/icons/hicolor/16x16/apps/gorimon.png usr/share/icons/hicolor/32x32/apps/gorimon.png \
         usr/share/icons/hicolor/48x48/apps/gorimon.png usr/share/icons/hicolor/64x64/apps/gorimon.png \
         usr/share/icons/hicolor/128x128/apps/gorimon.png usr/share/icons/hicolor/256x256/apps/gorimon.png \
         usr/share/gorimon/2.wav usr/share/gorimon/3.wav \
         usr/share/gorimon/4.wav usr/share/gorimon/5.wav usr/share/gorimon/6.wav; do
  grep -qx "./$f" <<<"$contents" || no "the package lacks /$f"
done
grep -q '^\./usr/bin/' <<<"$contents" && no "the package puts something in /usr/bin"

# Installed into a throwaway root with its own dpkg database.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
asroot=()
[ "$(id -u)" = 0 ] || asroot=(--force-not-root)
dpkg "${asroot[@]}" --root="$root" --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; exit 1; }
exe="$root/usr/games/gorimon"
# The libraries the installed game links to come from packages it names.
loaded=$(ldd "$exe")
for needed in $(readelf -d "$exe" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
  # ldd shows the dynamic loader by its path alone
  lib=$(awk -v n="$needed" '$1 == n && $3 ~ /^\// {print $3} $1 ~ "/" n "$" {print $1}' <<<"$loaded")
  [ -n "$lib" ] || { no "$needed is not found"; continue; }
  owner=$(dpkg -S "$lib" 2>/dev/null || dpkg -S "$(readlink -f "$lib")" 2>/dev/null) || { no "no package owns $lib"; continue; }
  owner=${owner%%:*}
  [[ "$names" == *" $owner "* ]] || no "$needed comes from $owner, which Depends does not name"
done
# Built with Debian's hardening: PIE, BIND_NOW, fortified calls, stack protector.
header=$(readelf -h "$exe") dynamic=$(readelf -d "$exe") symbols=$(nm -D "$exe")
grep -q 'DYN (Position-Independent Executable' <<<"$header" || no "not a PIE"
grep -q 'BIND_NOW' <<<"$dynamic" || no "no BIND_NOW"
grep -q '__[a-z]*_chk@' <<<"$symbols" || no "no fortified function"
grep -q '__stack_chk_fail@' <<<"$symbols" || no "no stack protector"

desktop="$root/usr/share/applications/gorimon.desktop"
desktop-file-validate "$desktop" || no "desktop-file-validate"
grep -qx 'Exec=/usr/games/gorimon' "$desktop" || no "the desktop entry's Exec: $(grep '^Exec' "$desktop")"
grep -qx 'Exec=/usr/games/gorimon --watch-best' "$desktop" || no "the desktop entry's action: $(grep '^Exec' "$desktop")"

metainfo="$root/usr/share/metainfo/org.gorimon.gorimon.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/as.log" 2>&1 || { cat "$work/as.log"; no "appstreamcli validate"; }
grep -q '<name xml:lang="ja">ごりもんのラーメン屋</name>' "$metainfo" || no "metainfo lacks the Japanese name"
grep -q '<project_license>MIT</project_license>' "$metainfo" || no "metainfo: project_license"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || no "metainfo: metadata_license"
# Its releases are the changelog's entries, newest first, on the same days.
sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$metainfo" >"$work/releases"
dpkg-parsechangelog -l "$src/debian/changelog" --all --format rfc822 |
  while read -r name value; do
    case $name in Version:) v=$value ;; Timestamp:) echo "$v $(date -u -d "@$value" +%F)" ;; esac
  done >"$work/changelog"
diff -u "$work/changelog" "$work/releases" >&2 || no "metainfo's releases differ from debian/changelog"

# No address that leads nowhere: the only URL is the copyright format's.
urls=$(cat "$metainfo" "$desktop" "$src/debian/control" "$src/debian/copyright" <(zcat "$root/usr/share/man/man6/gorimon.6.gz") |
  grep -oE '(https?|ftp)://[^ <>"]+' | sort -u)
[ "$urls" = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] || no "URLs: $urls"

zcat "$root/usr/share/man/man6/gorimon.6.gz" >"$work/gorimon.6"
warnings=$(groff -man -Tutf8 -ww -z "$work/gorimon.6" 2>&1)
[ -z "$warnings" ] || no "man page: $warnings"
for section in SYNOPSIS OPTIONS KEYS FILES "EXIT STATUS" ENVIRONMENT; do
  grep -q "^\.SH $section\$" "$work/gorimon.6" || no "man page lacks $section"
done
# Each section is read whole before grep looks (grep -q leaving early would
# break the pipe, which pipefail counts as a fault).
section() { sed -n "/^\.SH $1\$/,/^\.SH /p" "$work/gorimon.6" | sed 's/\\-/-/g'; }
# Every option --help lists, every variable the code reads, every status.
for option in $("$exe" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'); do
  grep -q "^\.B[IR]* \"\?$option\b" <<<"$(section OPTIONS)" || no "the man page's OPTIONS lack $option"
  grep -q -- "$option\b" <<<"$(section SYNOPSIS)" || no "the man page's SYNOPSIS lacks $option"
done
for variable in $(grep -rhoE 'getenv\("[A-Z_]+"\)' "$src/src" | sed 's/.*("\(.*\)")/\1/' | sort -u); do
  grep -qx "\.B $variable" <<<"$(section ENVIRONMENT)" || no "the man page's ENVIRONMENT lacks $variable"
done
for status in 0 1 2; do grep -qx "\.B $status" <<<"$(section "EXIT STATUS")" || no "the man page lacks exit status $status"; done
grep -q 'high-score' <<<"$(section FILES)" || no "the man page's FILES lack the high score"
grep -q '^\.I /usr/share/gorimon/2\.wav' <<<"$(section FILES)" || no "the man page's FILES lack the sounds' folder"

# The installed game runs from /usr/games: its version, and a replay to the
# day's first play.
[ "$("$exe" --version)" = "gorimon $version" ] || no "--version says '$("$exe" --version)', want $version"
printf '6200 key Enter\n10300 shot %s\n10400 end\n' "$work/play.png" >"$work/play.txt"
XDG_STATE_HOME="$work/state" "$exe" --replay "$work/play.txt" --trace "$work/play.trace" || no "replay status $?"
[ -s "$work/play.png" ] || no "the replay wrote no picture"
grep -q '"phase":100' "$work/play.trace" || no "the replay did not reach play"
# Without a display the installed game says so.
said=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME="$work/state" "$exe" 2>&1) && no "started without a display"
[[ "$said" == *"no display"* ]] || no "without a display it said: $said"

# The sounds from /usr/games: the game in a window looks for the title's cue
# in /usr/share/gorimon, where the package puts it, and here finds it in the
# throwaway root's copy, beside the executable's folder.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ -s "$work/display" ]; then
  (cd "$work" && DISPLAY=":$(head -1 display)" SDL_AUDIODRIVER=dummy XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" \
    exec strace -f -qq -e trace=%%stat,access,faccessat,faccessat2 -o "$work/lookups" "$exe" --no-save 2>"$work/game.err") &
  traced=$!
  found='"(/usr|'"$root"'/usr/games/\.\.)/share/gorimon/6\.wav".* = 0$'
  for _ in $(seq 1 300); do grep -qE "$found" "$work/lookups" 2>/dev/null && break; sleep 0.1; done
  pkill -TERM -P "$traced" gorimon || true
  wait "$traced" || true
  traced=
  grep -q '"/usr/share/gorimon/6\.wav"' "$work/lookups" || no "the game never looked in /usr/share/gorimon"
  grep -qE "$found" "$work/lookups" ||
    no "the game did not find its title cue: $(grep -F 6.wav "$work/lookups"; cat "$work/game.err")"
else
  no "Xvfb did not start: $(cat "$work/xvfb.err")"
fi
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
xvfb=

dpkg "${asroot[@]}" --root="$root" -P gorimon >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*' \
  -not -path ./var -not -path ./var/lib | sort)
echo "left in the throwaway root after purge, besides dpkg's database: ${left:-nothing}"
[ -z "$left" ] || no "left after purge: $left"
known=$(ls "$root/var/lib/dpkg/info" | grep -v '^format$' || true)
[ -z "$known" ] || no "dpkg still knows: $known"

# A named maintainer: DEBFULLNAME and DEBEMAIL, or a DEBEMAIL that carries
# the name, in Maintainer and the changelog's newest signature alike.
check_named() {
  local dir=$1 want=$2
  shift 2
  env -u DEBFULLNAME -u DEBEMAIL "$@" "$src/packaging/deb.sh" "$dir" -S >"$work/named.log" 2>&1 ||
    { cat "$work/named.log"; no "source package for $want"; return; }
  [ "$(sed -n 's/^Maintainer: //p' "$dir"/gorimon_*.dsc)" = "$want" ] ||
    no "with $*: Maintainer is $(sed -n 's/^Maintainer: //p' "$dir"/gorimon_*.dsc)"
  [ "$(dpkg-parsechangelog -l "$dir/gorimon-$version/debian/changelog" -SMaintainer)" = "$want" ] ||
    no "with $*: the changelog is signed by someone else"
  lint "$dir"/gorimon_*.dsc || { cat "$work/lintian.log"; no "lintian on the source package for $want"; }
}
check_named "$work/named1" "Ada Packager <ada@packager.test>" DEBFULLNAME="Ada Packager" DEBEMAIL=ada@packager.test
check_named "$work/named2" "Bo Builder <bo@builder.test>" DEBEMAIL="Bo Builder <bo@builder.test>"

[ $fail = 0 ] && echo "package test passed ($(basename "$deb"), $(basename "$dsc"))"
exit $fail
