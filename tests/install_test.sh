#!/usr/bin/env bash
# Installs into a staging folder and checks every file a desktop expects.
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" >/dev/null
cached() { sed -n "s/^$1:PATH=//p" "$build/CMakeCache.txt"; }
prefix=$(cached CMAKE_INSTALL_PREFIX) bindir=$(cached CMAKE_INSTALL_BINDIR)
root="$stage$prefix"
fail=0
for f in "$bindir/gorimon" share/applications/gorimon.desktop \
         share/gorimon/2.wav share/gorimon/3.wav share/gorimon/4.wav share/gorimon/5.wav share/gorimon/6.wav; do
  [ -s "$root/$f" ] || { echo "FAIL: missing $f"; fail=1; }
done
desktop="$root/share/applications/gorimon.desktop"
grep -qx 'Name\[ja\]=ごりもんのラーメン屋' "$desktop" || { echo "FAIL: Name[ja]"; fail=1; }
grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || { echo "FAIL: Categories"; fail=1; }
# The entry starts the installed executable by its path; so does its
# action, watching the best game.
exec_path=$(sed -n '1,/^\[Desktop Action/s/^Exec=//p' "$desktop")
[ "$exec_path" = "$prefix/$bindir/gorimon" ] && [ -x "$stage$exec_path" ] || { echo "FAIL: Exec=$exec_path"; fail=1; }
grep -qx 'Actions=watch-best;' "$desktop" && grep -qx "Exec=$prefix/$bindir/gorimon --watch-best" "$desktop" ||
  { echo "FAIL: the action watching the best game: $(grep -A3 '^\[Desktop Action' "$desktop")"; fail=1; }
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail=1; fi
# Every size the icon theme looks for first, each drawn at its size and
# see-through round the bowl.
for size in 16 32 48 64 128 256; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/gorimon.png"
  [ -s "$icon" ] || { echo "FAIL: missing the ${size}x${size} icon"; fail=1; continue; }
  got=$(/usr/bin/identify -format '%wx%h %A' "$icon")
  [ "$got" = "${size}x${size} True" ] || { echo "FAIL: icon $size is $got"; fail=1; }
done
[ $fail = 0 ] && echo "install test passed"
exit $fail
