#!/usr/bin/env bash
# Fuzzes the state readers with libFuzzer and AddressSanitizer: host state blocks, document text and
# preset files through the shared code, and component states through the built VST3 module.
# Usage: scripts/fuzz-state.sh [seconds per target]   (default 60). Needs clang and the test
# dependencies (scripts/dependencies.sh test); builds into build-fuzz.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VYREQ_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
export ASAN_OPTIONS=detect_leaks=0

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVYREQ_BUILD_TESTS=ON -DVYREQ_FUZZ=ON
cmake --build "$build" --parallel "$(nproc)" --target VyrEqStateFuzz VyrEqVst3StateFuzz

fuzz() # target, corpus folder in the build tree, seed folders...
{
    local target="$1" corpus="$build/tests/fuzz/$2"
    shift 2
    mkdir -p "$corpus"
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=65536 \
        -artifact_prefix="$build/tests/fuzz/$target-" "$corpus" "$@"
}

fuzz VyrEqStateFuzz corpus "$root/tests/fuzz/corpus"
fuzz VyrEqVst3StateFuzz corpus-vst3 "$root/tests/fuzz/corpus-vst3" "$root/tests/fuzz/corpus"
