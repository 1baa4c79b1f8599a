#!/usr/bin/env bash
# Builds KAVO and runs a sample game on the data file that the project packs
# from its JSON description: the first-room sample (samples/first_room) by
# default, or the player sample (samples/player: arrows/WASD move, the mouse
# aims, a click makes a flash, Escape ends) with --sample player.
# With a display (DISPLAY or WAYLAND_DISPLAY set) the game opens a window;
# without one it runs on SDL's offscreen video driver (frames run, nothing is
# shown; the game prints what happens). --window and --headless force either.
# Further arguments go to the runner (for example -playback FILE).
#   ./run.sh [--window|--headless] [--sample first_room|player] [runner options]
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

mode=""
sample="first_room"
while [ $# -gt 0 ]; do
  case "$1" in
    --window) mode=window; shift ;;
    --headless) mode=headless; shift ;;
    --sample) sample="${2:?--sample needs a name}"; shift 2 ;;
    *) break ;;
  esac
done
if [ -z "$mode" ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then mode=window; else mode=headless; fi
fi

case "$sample" in
  first_room) program=kavo-first-room; data=first_room_data ;;
  player) program=kavo-player; data=player_data ;;
  *) echo "run.sh: no sample named '$sample' (first_room or player)" >&2; exit 2 ;;
esac

kavo_install_packages
kavo_configure
kavo_build "$program" "$data"

game="$KAVO_BUILD_DIR/samples/$sample.win"
if [ "$mode" = window ]; then
  echo "run.sh: opening a window for the $sample sample"
  # The first-room sample ends after 40 frames unless asked to stay open.
  keep=()
  [ "$sample" = first_room ] && keep=(keep_open)
  exec "$KAVO_BUILD_DIR/$program" -game "$game" "${keep[@]}" "$@"
else
  echo "run.sh: no display, running the $sample sample headless (nothing is shown)"
  SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" exec "$KAVO_BUILD_DIR/$program" -game "$game" "$@"
fi
