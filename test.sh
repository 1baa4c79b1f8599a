#!/usr/bin/env bash
# Builds KAVO with its tests and benchmarks and runs every test (headless, on
# SDL's offscreen video driver and the dummy audio driver).
#   ./test.sh              every test
#   ./test.sh --sanitize   the engine's tests built with AddressSanitizer and
#                          UndefinedBehaviorSanitizer (in build-asan/)
#   ./test.sh --torture    the engine's tests with the collector's torture mode
#   ./test.sh --fuzz       the fuzzers (clang, in build-fuzz/), 30 seconds each
#   ./test.sh --all        all four, as CI runs them
# Further arguments go to ctest.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

mode="plain"
case "${1:-}" in
  --sanitize|--torture|--fuzz|--all) mode="${1#--}"; shift ;;
esac

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The engine's own tests (label "engine"): what the sanitizer and torture runs cover.

ENGINE_FILTER='-L engine'

kavo_install_packages

run_plain() {
  kavo_configure
  kavo_build
  ctest --test-dir "$KAVO_BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
}

run_sanitize() {
  local dir="$KAVO_ROOT/build-asan"
  cmake -S "$KAVO_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVO_SANITIZE=ON \
        -DKAVO_BENCH=OFF >/dev/null
  ninja -C "$dir"
  # Mesa and SDL keep allocations until exit; leak checks would only report theirs.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" $ENGINE_FILTER "$@"
}

run_torture() {
  kavo_configure
  kavo_build
  KAVO_GC_TORTURE=1 ctest --test-dir "$KAVO_BUILD_DIR" --output-on-failure -j "$(nproc)" $ENGINE_FILTER "$@"
}

run_fuzz() {
  "$KAVO_ROOT/scripts/fuzz.sh" "${KAVO_FUZZ_SECONDS:-30}"
}

case "$mode" in
  plain) run_plain "$@" ;;
  fuzz) run_fuzz ;;
  sanitize) run_sanitize "$@" ;;
  torture) run_torture "$@" ;;
  all)
    run_plain "$@"
    echo "== engine tests with sanitizers =="
    run_sanitize "$@"
    echo "== engine tests under the collector's torture mode =="
    run_torture "$@"
    echo "== fuzzers =="
    run_fuzz
    ;;
esac
