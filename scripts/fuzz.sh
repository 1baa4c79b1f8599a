#!/usr/bin/env bash
# Fuzzes the engine's readers of outside data: the game data file loader
# (loader_fuzz), the container text readers (ds_read_fuzz), the "-playback"
# input file reader (playback_fuzz), the file layer's path mapping, ini
# files and high-score file (files_fuzz), saved games loaded through the
# step's queued load (save_fuzz) and the image decoders (image_fuzz). Builds the
# libFuzzer targets with clang 14 and the sanitizers in their own build
# folder (build-fuzz, or KAVO_FUZZ_BUILD_DIR), writes each target's seed
# corpus with its seed program, and runs each target in turn for the given
# number of seconds (default 30). Exits non-zero when a fuzzer finds a crash,
# a sanitizer report or a hang (with the first failing fuzzer's status, after
# the others have run); the input that caused it is left in the build
# folder's fuzz/artifacts/, named after its target. Prints the wall time of
# the build and of the runs (scripts/phase_times.sh).
#
#   scripts/fuzz.sh 30
set -euo pipefail

seconds="${1:-30}"
case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KAVO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
source "$root/scripts/phase_times.sh"
trap kavo_phase_abort EXIT

# The compiler and libFuzzer's runtime, when this machine lacks them.
missing=()
for package in clang-14 libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  $sudo apt-get install -y -q "${missing[@]}"
fi

# The whole engine gets coverage instrumentation; the fuzz targets link libFuzzer.
# A unity build (cmake/KavoUnity.cmake): the folder is mostly built from scratch.
kavo_phase "fuzz build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DKAVO_FUZZ=ON -DKAVO_SANITIZE=ON -DKAVO_TESTS=OFF -DKAVO_BENCH=OFF -DKAVO_UNITY=ON >/dev/null
targets=(loader_fuzz ds_read_fuzz playback_fuzz files_fuzz save_fuzz image_fuzz)
ninja_targets=()
for target in "${targets[@]}"; do
  ninja_targets+=("$target" "${target}_seeds")
done
ninja -C "$build" "${ninja_targets[@]}"

# The engine keeps tables for the whole process, which a per-input leak check
# would count; leaks are the sanitizer build's tests' concern.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

kavo_phase "fuzz runs"
artifacts="$build/fuzz/artifacts"
mkdir -p "$artifacts"
status=0
for target in "${targets[@]}"; do
  seeds="$build/fuzz/seeds/$target"
  corpus="$build/fuzz/corpus/$target"
  mkdir -p "$seeds" "$corpus"
  "$build/fuzz/${target}_seeds" "$seeds"
  echo "== $target: ${seconds}s"
  result=0
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=0 \
    -artifact_prefix="$artifacts/$target-" -print_final_stats=1 "$corpus" "$seeds" || result=$?
  if [ "$result" -ne 0 ] && [ "$status" -eq 0 ]; then
    status=$result
  fi
done
kavo_phase_end
exit "$status"
