#!/usr/bin/env bash
# Builds VYR-EQ with its tests, test host and benchmarks, then runs the whole test suite
# (unit tests, and end-to-end tests that load the built VST3, VST2 and CLAP modules).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tests"

"$root/scripts/dependencies.sh" test

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYREQ_BUILD_TESTS=ON
cmake --build "$build" --parallel
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
