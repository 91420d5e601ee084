#!/usr/bin/env bash
# Builds VYR-EQ with its tests, test host and benchmarks, then runs the whole test suite
# (unit tests, end-to-end tests that load the built VST3, VST2 and CLAP modules, and a short fuzz
# run of the state reader).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tests"

"$root/scripts/dependencies.sh" test

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYREQ_BUILD_TESTS=ON
cmake --build "$build" --parallel

# A short libFuzzer run of the state reader (its own clang/AddressSanitizer build).
VYREQ_FUZZ_BUILD_DIR="$root/build-fuzz" "$root/scripts/fuzz-state.sh" 20

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
