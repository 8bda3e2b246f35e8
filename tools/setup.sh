#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine.
# Does nothing when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev libfuzzer-14-dev clang-format
  googletest libgtest-dev
  juce-modules-source lv2-dev
  # another LV2 synth: the host tests must pass beside plug-ins that are not ours
  so-synth-lv2
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev libxtst-dev
  zlib1g-dev libpng-dev libjpeg-dev libexpat1-dev
  liblilv-dev lilv-utils sordi xvfb xauth x11-utils fonts-dejavu-core
  # a real window manager, and pointer clicks, for the tests of what the screen shows
  openbox libxtst-dev
  g++-aarch64-linux-gnu
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
