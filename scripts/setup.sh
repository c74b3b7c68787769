#!/usr/bin/env bash
# Installs the Debian packages the build needs (only the missing ones), then configures and builds.
# Usage: scripts/setup.sh [--sanitize] [--build-dir DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$here/build"
sanitize=OFF
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize=ON ;;
    --build-dir) build_dir="$2"; shift ;;
    *) echo "setup.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
  shift
done

packages=(
  cmake ninja-build g++ pkg-config ccache
  liblua5.4-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libzip-dev libstb-dev
  libvorbis-dev
  libfmt-dev libcli11-dev libcpp-httplib-dev libsdl2-dev libx11-dev default-jdk-headless
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core curl unzip zip
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libfreetype-dev libharfbuzz-dev
  libfribidi-dev libunibreak-dev fonts-droid-fallback fonts-symbola
  libpng-dev libturbojpeg0-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  nginx clang libclang-rt-14-dev openssl
  xvfb xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

if [ ! -f "$build_dir/build.ninja" ] || [ "$(grep -s '^VESTAN_SANITIZE:' "$build_dir/CMakeCache.txt" | cut -d= -f2)" != "$sanitize" ]; then
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVESTAN_SANITIZE="$sanitize" "${launcher[@]}" >/dev/null
fi
cmake --build "$build_dir" -- --quiet
