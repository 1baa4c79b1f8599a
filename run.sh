#!/usr/bin/env bash
# Builds KAVO and runs the first-room sample game (samples/first_room) on the
# data file that the project packs from samples/first_room/first_room.json.
# By default it runs on SDL's offscreen video driver (frames run, nothing is
# shown; the game prints what happens and ends itself); --window opens a
# window instead. Further arguments go to the runner.
#   ./run.sh [--window] [runner options]
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

window=0
if [ "${1:-}" = "--window" ]; then window=1; shift; fi

kavo_install_packages
kavo_configure
kavo_build kavo-first-room first_room_data

game="$KAVO_BUILD_DIR/samples/first_room.win"
if [ "$window" = 1 ]; then
  exec "$KAVO_BUILD_DIR/kavo-first-room" -game "$game" "$@"
else
  SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" exec "$KAVO_BUILD_DIR/kavo-first-room" -game "$game" "$@"
fi
