#!/usr/bin/env bash
# Installs the Debian packages VYR-EQ builds and tests with, when any is missing.
# Usage: scripts/dependencies.sh [build|test]
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source fst-dev libkissfft-dev libfftw3-dev libexpat1-dev
    libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    zlib1g-dev libpng-dev libjpeg-dev
    ca-certificates
)

if [[ "${1:-build}" == "test" ]]; then
    # lilv-utils: lv2ls, lv2info and lv2apply, the outside LV2 host the tests check the bundle with.
    # libxtst-dev: the editor cases make real pointer and key events at the X server with XTEST.
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev libtsan2 python3 lilv-utils
               libxtst-dev)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

# The fonts come from the npm registry. A machine may carry its own Node.js build with npm inside,
# which Debian's npm package conflicts with: only install it when there is no npm at all.
command -v npm > /dev/null || missing+=(nodejs npm)

if (( ${#missing[@]} )); then
    echo "Installing: ${missing[*]}"
    sudo=()
    (( EUID != 0 )) && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
