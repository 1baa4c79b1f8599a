#!/usr/bin/env bash
# Fuzzes the game data file loader: builds the libFuzzer target with clang 14
# and the sanitizers in its own build folder (build-fuzz, or
# KAVO_FUZZ_BUILD_DIR), writes the seed corpus with the data-file writer, and
# runs the fuzzer for the given number of seconds (default 30). Exits non-zero
# when the fuzzer finds a crash, a sanitizer report or a hang; the input that
# caused it is left in the build folder's fuzz/artifacts/.
#
#   scripts/fuzz.sh 30
set -euo pipefail

seconds="${1:-30}"
case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KAVO_FUZZ_BUILD_DIR:-$root/build-fuzz}"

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

# The whole engine gets coverage instrumentation; the fuzz target links libFuzzer.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DKAVO_FUZZ=ON -DKAVO_SANITIZE=ON -DKAVO_TESTS=OFF -DKAVO_BENCH=OFF >/dev/null
ninja -C "$build" loader_fuzz loader_fuzz_seeds

seeds="$build/fuzz/seeds"
corpus="$build/fuzz/corpus"
artifacts="$build/fuzz/artifacts"
mkdir -p "$seeds" "$corpus" "$artifacts"
"$build/fuzz/loader_fuzz_seeds" "$seeds"

# The engine keeps tables for the whole process, which a per-input leak check
# would count; leaks are the sanitizer build's tests' concern.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$build/fuzz/loader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=0 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" "$seeds"
