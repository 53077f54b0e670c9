#!/usr/bin/env bash
# Runs the X session of the test suite N times (default 30), each time on a
# cold start: GStreamer's plugin registry and the caches of the build tree
# and of the user are removed first. Prints passes/runs; the log of each
# failed run is kept.
#   tools/x11_repeat.sh [N] [build folder] [gtest filter]
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-30}
build=$(cd "${2:-$here/build}" && pwd)
filter=${3:-*}
logs=$(mktemp -d /tmp/pinply-x11-runs-XXXXXX)
# The programs under test are copied first, so a build during the loop
# cannot change them between runs.
cp "$build/pinply" "$build/tests/pinply_x11_tests" "$build/tests/drag_source" \
    "$build/tests/libgated_listing.so" "$logs/"
"$here/tools/gen_media.sh" "$build/test-media"
passes=0
for ((i = 1; i <= runs; i++)); do
    rm -f "$build/gst-registry.bin"
    rm -rf "${XDG_CACHE_HOME:-$HOME/.cache}/gstreamer-1.0" "${XDG_CACHE_HOME:-$HOME/.cache}/fontconfig"
    # The sanitizer options are the test suite's own, so that a sanitizer
    # build runs here as it does under ctest (the options do nothing elsewhere).
    if env GST_REGISTRY_1_0="$build/gst-registry.bin" PINPLY_BUILD_DIR="$build" \
        PINPLY_SOURCE_DIR="$here" PINPLY_TEST_MEDIA="$build/test-media" \
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
        LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        PINPLY_EXE="$logs/pinply" PINPLY_DRAG_SOURCE="$logs/drag_source" \
        PINPLY_GATED_LISTING="$logs/libgated_listing.so" \
        "$here/tests/support/with-x.sh" "$logs/pinply_x11_tests" \
        --gtest_filter="$filter" >"$logs/run-$i.log" 2>&1; then
        passes=$((passes + 1))
        rm -f "$logs/run-$i.log"
    else
        echo "run $i failed: $logs/run-$i.log" >&2
        grep -E '^\[  FAILED  \]' "$logs/run-$i.log" | sort -u >&2
    fi
    echo "$passes/$i"
done
echo "x11 session: $passes/$runs passed"
((passes == runs))
