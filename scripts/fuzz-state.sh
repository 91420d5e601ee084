#!/usr/bin/env bash
# Fuzzes the state reader (host state blocks and document text) with libFuzzer and AddressSanitizer.
# Usage: scripts/fuzz-state.sh [seconds]   (default 60). Needs clang; builds into build-fuzz.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VYREQ_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVYREQ_BUILD_TESTS=OFF -DVYREQ_FUZZ=ON
cmake --build "$build" --parallel --target VyrEqStateFuzz

mkdir -p "$build/tests/fuzz/corpus"
ASAN_OPTIONS=detect_leaks=0 "$build/tests/fuzz/VyrEqStateFuzz" -max_total_time="$seconds" -rss_limit_mb=4096 \
    -max_len=65536 -artifact_prefix="$build/tests/fuzz/" "$build/tests/fuzz/corpus" "$root/tests/fuzz/corpus"
