#!/usr/bin/env bash
# Checks the layers (scripts/check_layers.py), builds KAVO with its tests and
# benchmarks and runs every test (headless, on SDL's offscreen video driver
# and the dummy audio driver).
#   ./test.sh              every test
#   ./test.sh --sanitize   the engine's tests built with AddressSanitizer and
#                          UndefinedBehaviorSanitizer (in build-asan/)
#   ./test.sh --torture    the engine's tests with the collector's torture mode
#   ./test.sh --fuzz       the fuzzers (clang, in build-fuzz/), 30 seconds each
#   ./test.sh --all        all four, as CI runs them
# Further arguments go to ctest. Each phase (configure and build, test run)
# prints its wall time as it ends; a table of them closes the run.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
source "$KAVO_ROOT/scripts/phase_times.sh"

mode="plain"
case "${1:-}" in
  --sanitize|--torture|--fuzz|--all) mode="${1#--}"; shift ;;
esac

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The engine's own tests (label "engine"): what the sanitizer and torture runs cover.

ENGINE_FILTER='-L engine'

KAVO_PHASE_LOG="$(mktemp)"
export KAVO_PHASE_LOG
trap 'kavo_phase_abort; kavo_phase_summary; rm -f "$KAVO_PHASE_LOG"' EXIT

kavo_phase "packages"
kavo_install_packages
kavo_phase_end

# No layer may include a higher one (docs/layers.txt); a second's check that
# fails, naming file and line, before anything is built.
python3 "$KAVO_ROOT/scripts/check_layers.py"

run_plain() {
  kavo_phase "plain build"
  kavo_configure
  kavo_build
  kavo_phase "plain tests"
  ctest --test-dir "$KAVO_BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
  kavo_phase_end
}

# A unity build (cmake/KavoUnity.cmake) of only the engine-labelled test
# programs: the folder is built from scratch in CI and runs nothing else.
run_sanitize() {
  local dir="$KAVO_ROOT/build-asan"
  kavo_phase "sanitizer build"
  cmake -S "$KAVO_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVO_SANITIZE=ON \
        -DKAVO_BENCH=OFF -DKAVO_UNITY=ON >/dev/null
  ninja -C "$dir" engine_tests
  kavo_phase "sanitizer tests"
  # Mesa and SDL keep allocations until exit; leak checks would only report theirs.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" $ENGINE_FILTER "$@"
  kavo_phase_end
}

# The plain build's folder; after run_plain (--all) there is nothing to build.
run_torture() {
  kavo_phase "torture build"
  kavo_configure
  kavo_build engine_tests
  kavo_phase "torture tests"
  KAVO_GC_TORTURE=1 ctest --test-dir "$KAVO_BUILD_DIR" --output-on-failure -j "$(nproc)" $ENGINE_FILTER "$@"
  kavo_phase_end
}

# scripts/fuzz.sh records its own phases (build, runs) in KAVO_PHASE_LOG.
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
