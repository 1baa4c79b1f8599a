#!/usr/bin/env bash
# Run by hand (not by the tests): the most 16 x 16 sprites per frame that
# kavo (bench/render/sprite_capacity_bench.cpp --capacity) and LOVE 11.4
# (bench/render/love_sprites) draw at 60 frames per second, vsync off, each
# in a 640 x 480 window of a virtual X server, and their ratio (above 1:
# kavo holds more). Needs the build's bench programs, love and xvfb-run.
#   bench/render/sprites_at_60fps.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
program="$build/bench/sprite_capacity_bench"
for tool in love xvfb-run; do
  command -v "$tool" >/dev/null || { echo "sprites_at_60fps: $tool is not installed" >&2; exit 2; }
done
[ -x "$program" ] || { echo "sprites_at_60fps: build $program first (ninja -C $build sprite_capacity_bench)" >&2; exit 2; }
screen=(-a -s "-screen 0 640x480x24")
kavo_line="$(vblank_mode=0 xvfb-run "${screen[@]}" "$program" --capacity | grep '^kavo:')"
love_line="$(vblank_mode=0 xvfb-run "${screen[@]}" love "$here/love_sprites" | grep '^LOVE:')"
echo "$kavo_line"
echo "$love_line"
kavo="$(echo "$kavo_line" | awk '{print $2}')"
peer="$(echo "$love_line" | awk '{print $2}')"
awk -v k="$kavo" -v l="$peer" 'BEGIN { if (l > 0) printf "ratio kavo/LOVE: %.2f\n", k / l; else print "ratio: LOVE drew nothing" }'
