#!/usr/bin/env bash
# Installs the Debian packages a task needs, when any are missing.
# Usage: tools/deps.sh GROUP...   with the groups build, run, test, print, package, bench, fuzz, format
set -euo pipefail

declare -A GROUP=(
    [build]="cmake ninja-build g++ qt6-base-dev qt6-svg-dev qt6-multimedia-dev libgl-dev libcups2-dev libsndfile1-dev libkissfft-dev pkg-config"
    [run]="fonts-dejavu-core libqt6svg6 libqt6multimedia6 qt6-image-formats-plugins"
    [print]="cups cups-client cups-bsd printer-driver-cups-pdf"
    [package]="desktop-file-utils appstream dpkg-dev file man-db"
    [bench]="python3 python3-pil sox time pulseaudio pulseaudio-utils"
    [fuzz]="clang libclang-rt-14-dev"
    [format]="clang-format git"
    [test]="xvfb xauth x11-utils xdotool imagemagick libx11-dev fonts-dejavu-core locales-all poppler-utils librsvg2-bin python3-pil sox flac vorbis-tools pulseaudio pulseaudio-utils"
)

wanted=()
for group in "$@"; do
    [[ -n "${GROUP[$group]+set}" ]] || { echo "deps.sh: unknown group '$group'" >&2; exit 2; }
    read -r -a names <<<"${GROUP[$group]}"
    wanted+=("${names[@]}")
done

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ "$status" == installed ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing Debian packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "deps.sh: these packages are missing and neither root nor sudo is at hand: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
