#!/usr/bin/env bash
# Tries this checkout as a new user would, on a fresh Debian 12 built with debootstrap in a
# temporary folder (Debian's own packages only), then removes that system again.
#
#   bash tools/fresh-debian.sh            clones the checkout's commit into /root (a folder
#                                         only root may enter) and runs the README's two
#                                         commands there, each after its own set-up:
#                                         tools/setup.sh, tools/run.sh, tools/setup.sh
#                                         --tests, tools/test.sh; says what each installed
#   bash tools/fresh-debian.sh --package  builds the Debian packages here, checks them with
#                                         lintian, installs them there with apt-get, the
#                                         converter alone first (no Qt comes with it), and
#                                         converts a scene as an ordinary user
#
# Needs root, debootstrap and the Debian mirror; downloads a whole system, so it is not part
# of the test run. The full output stays in a log file whose path the summary names.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

mode=readme
case "${1:-}" in
  "") ;;
  --package) mode=package ;;
  *) echo "usage: bash tools/fresh-debian.sh [--package]" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "fresh-debian: needs root (debootstrap and chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || bash tools/setup.sh --tests

mirror=http://deb.debian.org/debian
security=http://deb.debian.org/debian-security
work=$(mktemp -d /var/tmp/velmora-fresh-debian.XXXXXX)
tree=$work/tree
log=$(mktemp /var/tmp/velmora-fresh-debian-$mode.XXXXXX.log)
# The tree's mounts live in a mount namespace of their own (see InTree), so nothing of the
# host is mounted below the tree when it is removed.
trap 'rm -rf --one-file-system "$work"' EXIT

step() { printf 'fresh-debian: %s\n' "$*" | tee -a "$log"; }

# Runs a command as root inside the tree, with the environment of a fresh login: its own
# /proc, /sys and /dev, in a private mount namespace that ends with the command.
InTree() {
  unshare --mount --propagation private -- bash -euc '
    tree=$1; shift
    mount --bind "$tree" "$tree"    # the tree is a mount of its own, as a real root is
    mount -t proc proc "$tree/proc"
    mount -t sysfs sysfs "$tree/sys"
    mount --rbind /dev "$tree/dev"
    exec chroot "$tree" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"' \
    in-tree "$tree" "$@"
}

# The packages installed in the tree: their number and their installed size in MB.
InstalledPackages() {
  InTree dpkg-query -W -f='${db:Status-Status} ${Installed-Size}\n' |
    awk '$1 == "installed" { n++; kb += $2 } END { printf "%d %d\n", n, kb / 1024 }'
}

# Runs a command in the tree, as root in a folder: Measured FOLDER COMMAND; says what it
# installed and how long it took; on failure shows the end of the log and stops.
Measured() {
  local folder=$1 command=$2 before after start n0 mb0 n1 mb1
  step "$command"
  before=$(InstalledPackages)
  start=$SECONDS
  if ! InTree bash -c "cd $folder && $command" >>"$log" 2>&1; then
    step "FAILED: $command (the end of $log):"
    tail -n 40 "$log"
    exit 1
  fi
  after=$(InstalledPackages)
  read -r n0 mb0 <<<"$before"
  read -r n1 mb1 <<<"$after"
  step "  $((SECONDS - start)) s, $((n1 - n0)) packages installed ($((mb1 - mb0)) MB), $n1 in all"
}

MakeTree() {
  step "debootstrap bookworm into $tree"
  debootstrap --variant=minbase bookworm "$tree" "$mirror" >>"$log" 2>&1
  cat >"$tree/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
  cp /etc/resolv.conf "$tree/etc/resolv.conf"
  # Where this machine reaches the registries through a proxy of its own, it trusts that
  # proxy's certificate authority; the fresh system gets the same local certificates (an
  # ordinary machine has none) for ca-certificates to take in when it is installed.
  mkdir -p "$tree/usr/local/share/ca-certificates"
  cp -r /usr/local/share/ca-certificates/. "$tree/usr/local/share/ca-certificates/" 2>/dev/null || true
  InTree apt-get update -qq >>"$log" 2>&1
}

Readme() {
  local commit
  commit=$(git rev-parse HEAD)
  step "clone of $commit into /root/velmora"
  git clone --quiet --no-checkout "$source" "$tree/root/velmora"
  git -C "$tree/root/velmora" checkout --quiet "$commit"
  chmod 700 "$tree/root"
  # Each command's set-up first, on its own, so that what it installs is measured apart from
  # the build; the command's own set-up then finds nothing missing.
  for command in "bash tools/setup.sh" "bash tools/run.sh" "bash tools/setup.sh --tests" \
    "bash tools/test.sh"; do
    Measured /root/velmora "$command"
    # ctest's verdict for each suite the command ran.
    grep -E '^[0-9]+% tests passed' "$log" | tail -n 3 | sed 's/^/fresh-debian:   /' || true
  done
  step "PASSED: the README's commands on a fresh Debian 12"
}

Package() {
  step "building the packages"
  cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMORA_BUILD_TESTS=OFF >>"$log" 2>&1
  cmake --build "$work/build" >>"$log" 2>&1
  (cd "$work/build" && cpack -G DEB) >>"$log" 2>&1
  local converter window
  converter=$(ls "$work"/build/velmora-convert_*_amd64.deb)
  window=$(ls "$work"/build/velmora_*_amd64.deb)
  step "built $(basename "$converter") and $(basename "$window")"
  step "lintian's findings:"
  lintian "$converter" "$window" 2>&1 | tee -a "$log" | sed 's/^/fresh-debian:   /' || true

  MakeTree
  cp "$converter" "$window" "$tree/tmp/"
  # The converter alone first: it pulls in no other package, Qt least of all.
  Measured /tmp "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./$(basename "$converter")"
  ! InTree dpkg-query -W 'libqt6*' >/dev/null 2>&1 || { step "FAILED: velmora-convert pulled in Qt"; exit 1; }
  local before after
  before=$(InTree ls -l /usr/lib/velmora)
  step "converting a scene as nobody"
  InTree runuser -u nobody -- bash -euc '
    cd "$(mktemp -d)"
    cp /usr/share/doc/velmora/velmora.pov .
    velmora-convert --version
    velmora-convert --copy-stylesheet velmora.pov
    grep -q "<pre>" velmora.pov.html
    cmp velmora.css /usr/lib/velmora/velmora.css
    ls -l' 2>&1 | tee -a "$log" | sed 's/^/fresh-debian:   /'
  after=$(InTree ls -l /usr/lib/velmora)
  [ "$before" = "$after" ] || { step "FAILED: the run changed /usr/lib/velmora"; exit 1; }

  Measured /tmp "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./$(basename "$window")"
  step "the window's libraries, version and MIME type"
  InTree bash -euc '
    ! ldd /usr/lib/velmora/velmora | grep "not found"
    velmora --version
    if [ -f /usr/share/mime/globs2 ]; then grep "text/x-povray" /usr/share/mime/globs2; fi' 2>&1 |
    tee -a "$log" | sed 's/^/fresh-debian:   /'

  step "PASSED: the packages install with apt-get, the converter alone, and convert as an ordinary user"
}

step "log: $log"
case $mode in
  readme) MakeTree; Readme ;;
  package) Package ;;
esac
