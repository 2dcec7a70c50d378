#!/usr/bin/env bash
# Runs a test binary as an ordinary user. Root reads and writes every file, so under root the
# tests of unreadable and unwritable files skip; this runs them for real. Exit 77 (skipped)
# when not root, or when there is no ordinary user to switch to.
set -euo pipefail
binary=$1
shift
[ "$(id -u)" -eq 0 ] || { echo "not root: the normal run already covers these tests"; exit 77; }
command -v runuser >/dev/null && id nobody >/dev/null 2>&1 || { echo "no runuser or no user nobody"; exit 77; }

# A copy the ordinary user can reach, wherever the build folder lies (even in a folder only
# root may enter, as /root is); it also runs there, since it may not enter the current one.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$binary" "$folder/"
chmod 755 "$folder" "$folder/$(basename "$binary")"
cd "$folder"
runuser -u nobody -- env TMPDIR=/tmp "$folder/$(basename "$binary")" "$@"
