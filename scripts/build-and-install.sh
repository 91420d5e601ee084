#!/usr/bin/env bash
# Builds the four VYR-EQ modules (Release) and installs them for the current user:
# VST3 into ~/.vst3, VST2 into ~/.vst, CLAP into ~/.clap, the LV2 bundle into ~/.lv2.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-release"

"$root/scripts/dependencies.sh" build

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYREQ_BUILD_TESTS=OFF
cmake --build "$build" --parallel
cmake --install "$build" | sed -n 's/^-- \(Installing\|Up-to-date\): /installed: /p'
