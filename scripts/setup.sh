#!/usr/bin/env bash
# Installs the Debian packages the player, its tests and its tools need.
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang-format pkg-config libgtest-dev
    clang libclang-rt-14-dev llvm
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools gstreamer1.0-x
    gstreamer1.0-alsa gstreamer1.0-pulseaudio gstreamer1.0-plugins-base-apps
    timgm6mb-soundfont
    libjpeg62-turbo-dev libx11-dev libxcb1-dev libxext-dev
    xvfb xauth openbox xdotool x11-utils x11-apps
    fonts-ipafont-gothic
    ffmpeg mjpegtools imagemagick mpv
    dbus-daemon playerctl desktop-file-utils appstream xdg-utils file dpkg-dev lintian man-db
    weston xwayland qt6-wayland
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}" >&2
    SUDO=""
    [[ $(id -u) -eq 0 ]] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
