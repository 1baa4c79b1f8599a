#!/usr/bin/env bash
# Installs the Debian packages that building and testing KAVO need (only the
# missing ones), then configures the build folder. Sourced by run.sh and
# test.sh; set KAVO_BUILD_DIR to build elsewhere than ./build.
set -euo pipefail

KAVO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KAVO_BUILD_DIR="${KAVO_BUILD_DIR:-$KAVO_ROOT/build}"

KAVO_PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  libsdl2-dev libepoxy-dev libegl1 libegl-mesa0 libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev libjson-c-dev libpng-dev libbox2d-dev
  clang-14 libclang-rt-14-dev python3
  zlib1g-dev libinih-dev libssl-dev
  libjpeg62-turbo-dev libgif-dev libbz2-dev libstb-dev libqoi-dev
)

kavo_missing_packages() {
  local missing=()
  for package in "${KAVO_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  echo "${missing[@]:-}"
}

kavo_install_packages() {
  local missing
  missing="$(kavo_missing_packages)"
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
      echo "These packages are missing and this user cannot install them: $missing" >&2
      exit 1
    fi
  fi
  # shellcheck disable=SC2086
  $sudo apt-get update -q
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
}

kavo_configure() {
  cmake -S "$KAVO_ROOT" -B "$KAVO_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

kavo_build() {
  ninja -C "$KAVO_BUILD_DIR" "$@"
}
