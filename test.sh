#!/usr/bin/env bash
# Installs what the tests need, builds the module with its test suite and runs
# every test. Extra arguments go to ctest (for example -R Parameter).
#
#   ./test.sh
# Environment: AMBIVOX_SANITIZE=address,undefined builds and runs the suite
# under those sanitizers in build/<sanitizers>.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh

# shellcheck disable=SC2086
ambivox_install_packages $AMBIVOX_BUILD_PACKAGES $AMBIVOX_TEST_PACKAGES

san="${AMBIVOX_SANITIZE:-}"
# The suite runs on the code generation setup.sh ships (Release, -O3); the
# sanitizer builds keep their debug information for readable reports.
dir="build/test"
build_type="-DCMAKE_BUILD_TYPE=Release"
if [ -n "$san" ]; then
  dir="build/${san//,/-}"
  build_type="-DCMAKE_BUILD_TYPE=RelWithDebInfo"
fi
jobs="$(nproc)"

cmake -S . -B "$dir" -G Ninja "$build_type" \
  -DAMBIVOX_TESTS=ON -DAMBIVOX_SANITIZE="$san"
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 900 "$@"
