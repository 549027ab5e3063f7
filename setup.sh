#!/usr/bin/env bash
# Installs what the build needs, builds the plug-in module in build/release and
# installs the bundle Ambivox.vst3 into ~/.vst3 (or into the folder given as
# argument; a relative folder is taken from where the script is called).
#
#   ./setup.sh               # -> ~/.vst3/Ambivox.vst3
#   ./setup.sh /some/dir     # -> /some/dir/Ambivox.vst3
#   ../ambivox/setup.sh vst3 # -> ./vst3/Ambivox.vst3
set -euo pipefail
dest="${1:-$HOME/.vst3}"
# The destination is resolved before the script changes into its folder.
case "$dest" in
  /*) ;;
  *) dest="$PWD/$dest" ;;
esac
cd "$(dirname "$0")"
. scripts/packages.sh

# shellcheck disable=SC2086
ambivox_install_packages $AMBIVOX_BUILD_PACKAGES

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DAMBIVOX_TESTS=OFF
cmake --build build/release --target Ambivox
mkdir -p "$dest"
rm -rf "$dest/Ambivox.vst3"
cp -r build/release/Ambivox.vst3 "$dest/"
echo "Installed $dest/Ambivox.vst3"
