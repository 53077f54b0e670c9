#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in a
# normal build and in an AddressSanitizer + UndefinedBehaviorSanitizer build.
# The tests under X run on a private Xvfb display with openbox.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
status=0
for variant in build:OFF build-asan:ON; do
    dir=${variant%%:*}
    sanitize=${variant##*:}
    echo "=== $dir (sanitizers $sanitize)"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPINPLY_SANITIZE="$sanitize" >/dev/null
    ninja -C "$dir" -j "$jobs"
    # Most tests spend their time playing media in real time, not computing:
    # twice as many at once as there are processors.
    (cd "$dir" && ctest --output-on-failure -j "$((jobs * 2))" --timeout 900) || status=1
done
exit $status
