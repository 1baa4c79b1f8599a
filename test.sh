#!/usr/bin/env bash
# Builds KAVO with its tests and benchmarks and runs every test (headless, on
# SDL's offscreen video driver and the dummy audio driver).
#   ./test.sh [ctest options]
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

kavo_install_packages
kavo_configure
kavo_build
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir "$KAVO_BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
