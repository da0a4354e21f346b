#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, everything the build, the game,
# the tests and the benchmarks need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3
  libglfw3-dev libx11-dev python3-glad libimgui-dev libglm-dev nlohmann-json3-dev
  liblua5.4-dev libstb-dev libopenal-dev libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libbox2d-dev
  xvfb xauth x11-utils python3-xlib mesa-utils libgl1-mesa-dri
  sox fonts-dejavu-core xdotool stress-ng tmux
  clang libclang-rt-14-dev lld
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
