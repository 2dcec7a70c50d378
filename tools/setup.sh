#!/usr/bin/env bash
# Installs the Debian packages that building and testing need; installs only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config            # the build
  libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  qt6-base-dev                                # the window
  xvfb xauth xdotool x11-utils imagemagick    # the window under a virtual display, screenshots
  clang libclang-rt-14-dev                    # fuzzing
  chromium                                    # pages in a real browser
  python3 time                                # scene generator, peak-memory figures
  g++-mingw-w64-x86-64-posix mingw-w64-tools  # the Windows cross build
  nsis                                        # its installer
  wine wine64 googletest                      # its tests under Wine, GoogleTest built for it
  dpkg-dev lintian desktop-file-utils         # the Debian package and its checks
  debootstrap                                 # tools/fresh-debian.sh
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
# Node.js may come from elsewhere than Debian, with its own npm: what counts is the command.
command -v npm >/dev/null || missing+=(nodejs npm ca-certificates)
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
