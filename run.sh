#!/usr/bin/env bash
# Installs what is missing, builds the player and starts it. With no
# arguments it plays the bundled demo.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build pinply demo_media
if (($# == 0)); then
    exec build/pinply "$PWD/build/demo"
fi
exec build/pinply "$@"
