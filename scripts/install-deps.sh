#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent: packages already present are not touched and apt is not asked again.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libpugixml-dev libjsoncpp-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev
  libboost-regex-dev libboost-filesystem-dev
  libmagick++-6.q16-dev libheif-dev libde265-dev libx265-dev libraw-dev libzip-dev libemf2svg-dev libjpeg62-turbo-dev
  libdeflate-dev libwebp-dev libtiff-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxcb1-dev
  qt6-webengine-dev
  # run and test
  fonts-noto-cjk qt6-image-formats-plugins xvfb xauth
  libqt6webenginecore6-bin libqt6webengine6-data xdg-utils
  libheif-examples imagemagick openssl
  # window-manager tests under Xvfb; the file choosers' Chinese texts
  openbox x11-utils x11-xserver-utils qt6-translations-l10n
  # driving the program under Xvfb for screenshots
  xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
# Through env: sudo would drop the variable, and a package question would then wait for input.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"

# apt-get can succeed while skipping a name it does not know; check every one.
failed=()
for p in "${missing[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || failed+=("$p")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "install-deps: these packages could not be installed: ${failed[*]}" >&2
  exit 1
fi
