#!/usr/bin/env bash
# Installs what the build needs, builds the plug-in module and installs the
# bundle Ambivox.vst3 into ~/.vst3 (or into the folder given as argument).
#
#   ./setup.sh            # -> ~/.vst3/Ambivox.vst3
#   ./setup.sh /some/dir  # -> /some/dir/Ambivox.vst3
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh

dest="${1:-$HOME/.vst3}"
# shellcheck disable=SC2086
ambivox_install_packages $AMBIVOX_BUILD_PACKAGES

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DAMBIVOX_TESTS=OFF
cmake --build build/release --target Ambivox
mkdir -p "$dest"
rm -rf "$dest/Ambivox.vst3"
cp -r build/release/Ambivox.vst3 "$dest/"
echo "Installed $dest/Ambivox.vst3"
