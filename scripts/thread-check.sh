#!/usr/bin/env bash
# The thread cases under ThreadSanitizer: each module processes audio while another thread sets
# parameters, a host thread restores states and presets and the editor opens and closes, all at
# once; the editor opens and closes while the module processes; instances are created on host
# threads while the module's message thread runs; colours are restored and saved while the editor
# builds. Any report fails the run, except the framework's own ones listed, each with the reason it
# is harmless, in scripts/tsan-suppressions.txt.
# Usage: scripts/thread-check.sh. Needs the test dependencies (scripts/dependencies.sh test); builds
# only the modules, the test host and the thread tests, into build-tsan (or VYREQ_TSAN_BUILD_DIR).
# The stress cases (editor openings, instance creations) repeat a few dozen times here; for a long
# run, start the test binary by hand with VYREQ_STRESS_COUNT=1000 in the environment and this
# script's TSAN_OPTIONS (it takes far longer than this script's time limit).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VYREQ_TSAN_BUILD_DIR:-$root/build-tsan}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYREQ_BUILD_TESTS=ON -DVYREQ_TSAN=ON
cmake --build "$build" --parallel "$(nproc)" --target VyrEqThreadTests

# halt_on_error=0: every report of the run is printed; the exit code then says there was one.
# Each case bounds its own time; the whole run is stopped if a fault hangs it all the same.
export TSAN_OPTIONS="suppressions=$root/scripts/tsan-suppressions.txt halt_on_error=0 exitcode=66 second_deadlock_stack=1 history_size=4"
# The framework forks to ask gsettings for the desktop's theme and scale, and allocates in the child
# before it runs the command: under ThreadSanitizer such a child of a multi-threaded process can spin
# for ever on a lock of the sanitizer's allocator that another thread held at the fork, keeping the
# run's output open. timeout runs the whole run in a process group of its own, which is ended after
# it, with whatever is left of it.
timeout --kill-after=10 900 \
    xvfb-run --auto-servernum --server-args="-screen 0 1920x1200x24" "$build/tests/e2e/VyrEqThreadTests" &
run=$!
status=0
wait "$run" || status=$?
kill -KILL -- "-$run" 2>/dev/null || true
exit "$status"
