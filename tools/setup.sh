#!/usr/bin/env bash
# Installs the Debian packages a job needs; installs only what is missing.
#   bash tools/setup.sh          what building, running and installing need (tools/run.sh,
#                                the README's install from source and its Debian package)
#   bash tools/setup.sh --tests  that and what every test needs besides (tools/test.sh)
set -euo pipefail

build_packages=(
  cmake ninja-build g++     # the build
  qt6-base-dev              # the window
  python3                   # the window's icons
  dpkg-dev file             # the Debian package: its dependencies read from the programs
)
test_packages=(
  pkg-config libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  xvfb xauth xdotool x11-utils imagemagick    # the window under a virtual display, screenshots
  clang libclang-rt-14-dev                    # fuzzing
  chromium                                    # pages in a real browser
  time                                        # peak-memory figures
  g++-mingw-w64-x86-64-posix mingw-w64-tools  # the Windows cross build
  nsis                                        # its installer
  wine wine64 googletest                      # its tests under Wine, GoogleTest built for it
  lintian desktop-file-utils                  # the Debian package's checks
  debootstrap                                 # tools/fresh-debian.sh
)

packages=("${build_packages[@]}")
case "${1:-}" in
  "") ;;
  --tests) packages+=("${test_packages[@]}") ;;
  *) echo "usage: bash tools/setup.sh [--tests]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
# Node.js may come from elsewhere than Debian, with its own npm: what counts is the command.
[ "${1:-}" != --tests ] || command -v npm >/dev/null || missing+=(nodejs npm ca-certificates)
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
