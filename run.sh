#!/usr/bin/env bash
# Builds KAVO and runs it on a game data file that the project makes itself.
# In a desktop session the game opens in a window; without a display (or with
# --headless) it runs headless on SDL's offscreen driver.
#   ./run.sh [--headless] [more runner options]
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

headless=0
if [ "${1:-}" = "--headless" ]; then headless=1; shift; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then headless=1; fi

kavo_install_packages
kavo_configure
kavo_build kavo kavo-pack

mkdir -p "$KAVO_BUILD_DIR/samples"
game="$KAVO_BUILD_DIR/samples/empty.win"
"$KAVO_BUILD_DIR/kavo-pack" "$game"

if [ "$headless" = 1 ]; then
  SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" exec "$KAVO_BUILD_DIR/kavo" -headless -game "$game" "$@"
else
  exec "$KAVO_BUILD_DIR/kavo" -game "$game" "$@"
fi
