#!/usr/bin/env bash
# usage: layers_test.sh BUILD-DIR
# The game and the platform core must not see SDL or FreeType: each probe
# that includes one must fail to compile with our message, while the control
# probe, with the game's headers only, compiles.
set -uo pipefail
build=$1
status=0
out=$(cmake --build "$build" --target layer_probe_game_only 2>&1) || { echo "control probe failed:"; echo "$out"; exit 1; }
for probe in game_sdl game_sdl_short platform_freetype; do
  if out=$(cmake --build "$build" --target layer_probe_$probe 2>&1); then
    echo "FAIL: $probe compiled"; status=1
  elif ! grep -q "may not use SDL or FreeType" <<<"$out"; then
    echo "FAIL: $probe failed for another reason:"; echo "$out" | tail -20; status=1
  else
    echo "ok: $probe does not compile"
  fi
done
exit $status
