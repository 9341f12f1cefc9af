#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need, when missing.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-multimedia-dev qtkeychain-qt6-dev libgl1-mesa-dev
    libqt6svg6 qt6-qpa-plugins fonts-dejavu-core
    mediainfo gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gdb
    gstreamer1.0-libav
    python3 python3-pyftpdlib libfuse3-dev dosfstools fusefat
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
