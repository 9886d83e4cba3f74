#!/usr/bin/env bash
# Installs the Debian packages that building and testing Moonsift need, and only the missing ones, so it
# is quick to run again. Usage: tools/install-dependencies.sh [extra-package...]
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libpng-dev libjpeg-dev zlib1g-dev
    libflac-dev libvorbis-dev libogg-dev
    libxsimd-dev
    libgtest-dev libgmock-dev libbenchmark-dev librubberband-dev libfftw3-dev libgif-dev
    lilv-utils jalv jackd2 ecasound
    liblilv-dev libsuil-dev libgtk-3-dev
    fonts-dejavu-core
    xvfb xdotool imagemagick
    ardour audacity
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
