# Debian packages of the project, and a function that installs the missing ones.
# Sourced by setup.sh, test.sh and .ci/run.

# Needed to build the plug-in module.
AMBIVOX_BUILD_PACKAGES="build-essential cmake ninja-build pkg-config git
  nettle-dev libpng-dev zlib1g-dev libxcb1-dev"
# Needed to run the test suite: GoogleTest, an X server for the editor tests,
# X tools to look at windows, Ardour's VST 3 scanner as an outside host, and
# the portable x86 intrinsics the tests run the AVX-512 kernels on.
AMBIVOX_TEST_PACKAGES="googletest libgtest-dev libgmock-dev xvfb x11-utils
  ardour libsimde-dev"
# Needed only by the benchmarks.
AMBIVOX_BENCH_PACKAGES="libbenchmark-dev libfftw3-dev libzita-convolver-dev"

# ambivox_install_packages PKG...: installs the packages that are missing
# (as root directly, otherwise through sudo), non-interactively. Without root
# and without sudo it says so in one line and fails.
ambivox_install_packages() {
  local missing=""
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $p"
    fi
  done
  [ -z "$missing" ] && return 0
  local sudo=""
  if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Missing Debian packages:$missing; installing them needs root or sudo, and sudo is not installed: run as root or install sudo" >&2
      return 1
    fi
    sudo="sudo"
  fi
  echo "Installing Debian packages:$missing"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}
