#!/usr/bin/env bash
# The install and the Debian package, tried as a user would meet them.
#   install_test.sh BUILD VERSION WINDOW MIME layout
#       `cmake --install` into a temporary prefix: the files where they belong, then the
#       prefix made read-only and scenes converted as the user nobody (as the current user
#       when not root): nothing is written into the prefix; a stylesheet missing from the
#       read-only program folder gives the message that names the folder.
#   install_test.sh BUILD VERSION WINDOW MIME package
#       `cpack -G DEB`: the package's name, fields and files. Exit 77 (skipped) without
#       dpkg-deb and dpkg-shlibdeps.
# WINDOW and MIME are ON or OFF: whether the window and the MIME type are installed.
set -euo pipefail
# (A pipe into `grep -q` may end its writer early and so fail under pipefail: texts to search
# are taken into variables first.)

build=$1
version=$2
window=$3
mime=$4
mode=$5

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Every entry under PREFIX, one a line: its type and its path.
entries() { (cd "$1" && find . -mindepth 1 -printf '%y %P\n' | sort); }

# What the install holds under its prefix.
expected_entries() {
  local programs=(velmora-convert) dirs=(bin lib lib/velmora share share/doc share/doc/velmora
    share/man share/man/man1)
  local files=(lib/velmora/keywords.txt lib/velmora/operators.txt lib/velmora/velmora.css
    lib/velmora/velmora-site.css
    share/doc/velmora/README.md share/doc/velmora/velmora.pov)
  if [ "$window" = ON ]; then
    programs+=(velmora)
    dirs+=(share/applications share/icons share/icons/hicolor)
    files+=(share/applications/velmora.desktop)
    for size in 16 22 24 32 48 64 128 256; do
      dirs+=("share/icons/hicolor/${size}x$size" "share/icons/hicolor/${size}x$size/apps")
      files+=("share/icons/hicolor/${size}x$size/apps/velmora.png")
    done
    if [ "$mime" = ON ]; then
      dirs+=(share/mime share/mime/packages)
      files+=(share/mime/packages/velmora.xml)
    fi
  fi
  {
    for d in "${dirs[@]}"; do echo "d $d"; done
    for f in "${files[@]}"; do echo "f $f"; done
    for p in "${programs[@]}"; do
      echo "f lib/velmora/$p"
      echo "l bin/$p"
      echo "f share/man/man1/$p.1.gz"
    done
  } | sort
}

# Runs a command as nobody when root (that user may write nothing of the prefix), else as is.
as_ordinary_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

check_layout() {
  local prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
  diff <(expected_entries) <(entries "$prefix") || fail "the install's files differ (- expected, + installed)"

  local program
  for program in $( [ "$window" = ON ] && echo velmora ) velmora-convert; do
    [ "$(readlink "$prefix/bin/$program")" = "../lib/velmora/$program" ] ||
      fail "bin/$program does not link to the program folder"
    [ "$("$prefix/bin/$program" --version)" = "$program $version" ] ||
      fail "$program --version does not say $version"
    [[ "$(zcat "$prefix/share/man/man1/$program.1.gz")" == *"\"velmora $version\""* ]] ||
      fail "the manual page of $program does not say version $version"
  done
  cmp -s "$prefix/share/doc/velmora/velmora.pov" "$(dirname "$0")/../shell/velmora.pov" ||
    fail "the sample scene is not the project's"

  if [ "$window" = ON ]; then
    local desktop=$prefix/share/applications/velmora.desktop
    grep -qx 'Exec=velmora %f' "$desktop" || fail "the desktop entry does not start velmora %f"
    grep -qx 'MimeType=text/x-povray;' "$desktop" || fail "the desktop entry opens no scenes"
    grep -qx 'Categories=Graphics;' "$desktop" || fail "the desktop entry is not under Graphics"
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the entry"
    fi
    for size in 16 22 24 32 48 64 128 256; do
      # A PNG's width and height are the big-endian numbers at offsets 16 and 20.
      [ "$(od --endian=big -An -tu4 -j16 -N8 "$prefix/share/icons/hicolor/${size}x$size/apps/velmora.png" |
        tr -s ' ')" = " $size $size" ] || fail "the ${size}x$size icon has another size"
    done
    if [ "$mime" = ON ] && command -v update-mime-database >/dev/null; then
      cp -r "$prefix/share/mime" "$work/mime"
      update-mime-database "$work/mime"
      grep -qx 'text/x-povray:\*\.pov' "$work/mime/globs" || fail "*.pov is not text/x-povray"
      grep -qx 'text/x-povray:\*\.inc' "$work/mime/globs" || fail "*.inc is not text/x-povray"
    fi
  fi

  # Installed and read-only, as a system's programs are: every user converts, nothing is
  # written beside the programs.
  chmod -R a-w "$prefix"
  local before
  before=$(cd "$prefix" && find . -printf '%y %m %s %T@ %P\n' | sort)
  local scenes=$work/user
  mkdir -p "$scenes/scenes/sub"
  cp "$prefix/share/doc/velmora/velmora.pov" "$scenes/scenes/"
  cp "$prefix/share/doc/velmora/velmora.pov" "$scenes/scenes/sub/ball.inc"
  [ "$(id -u)" -ne 0 ] || chown -R nobody "$scenes"
  (cd "$scenes" && as_ordinary_user "$prefix/bin/velmora-convert" --recursive --output-dir site \
    --copy-stylesheet scenes) 2>"$work/err.txt" || fail "the installed converter failed: $(cat "$work/err.txt")"
  for page in site/scenes/velmora.pov.html site/scenes/sub/ball.inc.html; do
    grep -q 'class="POVkeyword"' "$scenes/$page" || fail "no highlighted page $page"
  done
  cmp -s "$scenes/site/scenes/velmora.css" "$prefix/lib/velmora/velmora.css" ||
    fail "the stylesheet beside the pages is not the program folder's"
  [ "$before" = "$(cd "$prefix" && find . -printf '%y %m %s %T@ %P\n' | sort)" ] ||
    fail "a run changed the install"

  # A stylesheet gone from the read-only program folder: the folder is named, 70 kept.
  chmod u+w "$prefix/lib/velmora"
  rm "$prefix/lib/velmora/velmora.css"
  chmod a-w "$prefix/lib/velmora"
  local status=0
  (cd "$scenes" && as_ordinary_user "$prefix/bin/velmora-convert" scenes/velmora.pov) \
    2>"$work/err.txt" || status=$?
  [ "$status" = 1 ] || fail "start-up in a read-only folder without velmora.css ended with $status"
  local expected="velmora-convert: $prefix/lib/velmora: Program folder cannot be written (velmora.css is missing) (error 70)"
  [ "$(cat "$work/err.txt")" = "$expected" ] || fail "the message was: $(cat "$work/err.txt")"
  echo "passed: install layout, read-only install converts as $(as_ordinary_user id -un)"
}

check_package() {
  for tool in dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  (cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >/dev/null)
  local deb=$work/package/velmora_${version}_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/package")"
  [ "$(dpkg-deb -f "$deb" Package)" = velmora ] || fail "the package is not named velmora"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
  [ "$(dpkg-deb -f "$deb" Section)" = graphics ] || fail "the package is not under graphics"
  [[ "$(dpkg-deb -f "$deb" Description)" == *POV-Ray* ]] || fail "the package has no description"
  local depends needed
  depends=$(dpkg-deb -f "$deb" Depends)
  # The converter is linked statically: what the package needs is the window's.
  needed=()
  [ "$window" = OFF ] || needed+=(libc6 libqt6widgets6 qt6-qpa-plugins)
  # The package names alone, one a line: "libc6 (>= 2.34), qt6-qpa-plugins" gives two.
  local names
  names=$(sed 's/, /\n/g; s/ ([^)]*)//g' <<<"$depends")
  for package in "${needed[@]}"; do
    grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
  done

  # The package holds the install's files under /usr, nothing more.
  cmake --install "$build" --prefix "$work/usr" >/dev/null
  diff <(entries "$work/usr" | sed 's| | usr/|') \
    <(dpkg-deb -c "$deb" | awk '{ print substr($1, 1, 1), $6 }' | sed 's|^- |f |; s| \./| |; s|/$||' |
      grep -v '^d usr$' | sort) || fail "the package's files differ from the install's (- install, + package)"
  echo "passed: $(basename "$deb"), Depends: $depends"
}

case "$mode" in
  layout) check_layout ;;
  package) check_package ;;
  *) fail "unknown mode '$mode'" ;;
esac
