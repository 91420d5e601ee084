#!/usr/bin/env bash
# Builds VYR-EQ with its tests, test host and benchmarks, then runs the whole test suite
# (unit tests, end-to-end tests that load the built VST3, VST2, CLAP and LV2 modules, the state
# readers under AddressSanitizer: short fuzz runs and the damaged-state tables, and the thread
# cases under ThreadSanitizer).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tests"

"$root/scripts/dependencies.sh" test

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYREQ_BUILD_TESTS=ON
cmake --build "$build" --parallel "$(nproc)"

# The state readers under AddressSanitizer, in their own clang build: a short libFuzzer run of each
# fuzz target, then the damaged-state tables through the instrumented modules.
fuzz="$root/build-fuzz"
VYREQ_FUZZ_BUILD_DIR="$fuzz" "$root/scripts/fuzz-state.sh" 20
ASAN_OPTIONS=detect_leaks=0 cmake --build "$fuzz" --parallel "$(nproc)" --target VyrEqEndToEndTests
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$fuzz" --output-on-failure --parallel "$(nproc)" --timeout 600 \
    -R '^(Vst3TrailerTest|Formats/HostileDocumentTest|Formats/HostilePresetNamesTest)\.'

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600

# The thread cases under ThreadSanitizer, in their own build of the modules and the test host.
VYREQ_TSAN_BUILD_DIR="$root/build-tsan" "$root/scripts/thread-check.sh"
