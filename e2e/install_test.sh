#!/usr/bin/env bash
# The install and the Debian package, tried as a user would meet them.
#   install_test.sh BUILD VERSION WINDOW MIME layout
#       `cmake --install` into a temporary prefix: the files where they belong, then the
#       prefix made read-only and scenes converted as the user nobody (as the current user
#       when not root): nothing is written into the prefix; a stylesheet missing from the
#       read-only program folder gives the message that names the folder.
#   install_test.sh BUILD VERSION WINDOW MIME package
#       `cpack -G DEB`: both packages' names, fields, changelogs and files; velmora-convert
#       needs no other package and, unpacked alone, converts as nobody. Exit 77 (skipped)
#       without dpkg-deb, dpkg-shlibdeps and dpkg-parsechangelog.
#   install_test.sh BUILD VERSION WINDOW MIME maintainer
#       a build configured with -DVELMORA_MAINTAINER names that maintainer in the packages.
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

# The types a database gives a file name by its globs: those of the highest weight, more than
# one when they tie.
type_of() {
  grep -v '^#' "$1/globs2" | awk -F: -v glob="$2" '
    $3 == glob && $1 > top { top = $1; types = "" }
    $3 == glob && $1 == top { types = types (types == "" ? "" : " ") $2 }
    END { print types }'
}

# The MIME type installed: *.pov and *.inc are POV-Ray scenes, but an *.inc that the system
# knows as another type (here a Pascal include, at the default weight) stays that type.
check_mime_type() {
  local mime=$work/mime
  cp -r "$1" "$mime"
  update-mime-database "$mime"
  [ "$(type_of "$mime" '*.pov')" = text/x-povray ] || fail "*.pov is not text/x-povray"
  [ "$(type_of "$mime" '*.inc')" = text/x-povray ] || fail "*.inc is not text/x-povray"
  cat >"$mime/packages/other.xml" <<'EOF_MIME'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="text/x-pascal"><glob pattern="*.inc"/></mime-type>
</mime-info>
EOF_MIME
  update-mime-database "$mime"
  [ "$(type_of "$mime" '*.inc')" = text/x-pascal ] || fail "*.inc is taken from a type the system knows"
  [ "$(type_of "$mime" '*.pov')" = text/x-povray ] || fail "*.pov is no longer text/x-povray"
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
      check_mime_type "$prefix/share/mime"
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

# The package's Depends, its package names alone, one a line: "libc6 (>= 2.34), qt6-qpa-plugins"
# gives two.
depends_names() { dpkg-deb -f "$1" Depends | sed 's/, /\n/g; s/ ([^)]*)//g'; }

# What a component installs under /usr, as entries (see entries).
component_entries() {
  rm -rf "$work/component"
  cmake --install "$build" --prefix "$work/component/usr" --component "$1" >/dev/null
  entries "$work/component" | grep -vx "d usr"
}

# What a package holds, as entries.
package_entries() {
  dpkg-deb -c "$1" | awk '{ print substr($1, 1, 1), $6 }' | sed 's|^- |f |; s| \./| |; s|/$||' |
    grep -v '^d usr$' | sort
}

# A package's fields, its changelog and its programs' sections. The changelog is read by
# dpkg's own parser, so its format is checked too.
check_package_fields() {
  local deb=$1 name=$2 maintainer=$3
  [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "$(basename "$deb") is not named $name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "$name's version is not $version-1"
  [ "$(dpkg-deb -f "$deb" Section)" = graphics ] || fail "$name is not under graphics"
  [ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "$name's maintainer is not $maintainer"
  [[ "$(dpkg-deb -f "$deb" Description)" == *POV-Ray* ]] || fail "$name has no description"

  local unpacked=$work/unpacked-$name
  dpkg-deb -x "$deb" "$unpacked"
  local changelog=$unpacked/usr/share/doc/$name/changelog.Debian.gz
  [ -f "$changelog" ] || fail "$name has no changelog.Debian.gz"
  zcat "$changelog" >"$work/changelog"
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version-1" ] ||
    fail "$name's changelog is not of version $version-1"
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" = "$maintainer" ] ||
    fail "$name's changelog is not by $maintainer"
  local sections
  sections=$(readelf -SW "$unpacked/usr/lib/velmora/$name")
  [[ "$sections" != *" .comment "* ]] || fail "$name keeps a .comment section"
}

check_package() {
  for tool in dpkg-deb dpkg-shlibdeps dpkg-parsechangelog; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  (cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >/dev/null)
  local maintainer arch
  maintainer=$(sed -n 's/^set(CPACK_PACKAGE_CONTACT "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
  arch=$(dpkg --print-architecture)
  local names=(velmora-convert) name deb
  [ "$window" = OFF ] || names+=(velmora)
  for name in "${names[@]}"; do
    deb=$work/package/${name}_$version-1_$arch.deb
    [ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/package")"
    check_package_fields "$deb" "$name" "$maintainer"
    # Each package holds its component's files under /usr, nothing more.
    diff <(component_entries "$name") <(package_entries "$deb") ||
      fail "$name's files differ from its component's (- component, + package)"
  done
  # Together the packages hold the whole install, and their changelogs besides.
  cmake --install "$build" --prefix "$work/usr" >/dev/null
  diff <(entries "$work/usr" | sed 's| | usr/|') \
    <(for name in "${names[@]}"; do package_entries "$work/package/${name}_$version-1_$arch.deb"; done |
      grep -v ' usr/share/doc/[^/]*/changelog.Debian.gz$' |
      grep -vx 'd usr/share/doc/velmora-convert' | sort -u) ||
    fail "the packages' files differ from the install's (- install, + packages)"

  # The converter needs no other package when linked statically (a release built with g++),
  # else the runtimes it links (the C and C++ ones, a sanitizer's), and never Qt.
  local converter=$work/package/velmora-convert_$version-1_$arch.deb depends unwanted
  depends=$(depends_names "$converter")
  if [[ "$(readelf -dW "$work/unpacked-velmora-convert/usr/lib/velmora/velmora-convert")" == *NEEDED* ]]; then
    unwanted=$(grep -iE 'qt' <<<"$depends" || true)
  else
    unwanted=$depends
  fi
  [ -z "$unwanted" ] || fail "velmora-convert depends on $unwanted: $(dpkg-deb -f "$converter" Depends)"
  # Unpacked alone, read-only, it converts as an ordinary user.
  local alone=$work/alone scenes=$work/alone-scenes
  dpkg-deb -x "$converter" "$alone"
  chmod -R a-w "$alone"
  mkdir "$scenes"
  cp "$alone/usr/share/doc/velmora/velmora.pov" "$scenes/"
  [ "$(id -u)" -ne 0 ] || chown -R nobody "$scenes"
  (cd "$scenes" && as_ordinary_user "$alone/usr/bin/velmora-convert" --copy-stylesheet velmora.pov) \
    2>"$work/err.txt" || fail "velmora-convert alone failed: $(cat "$work/err.txt")"
  grep -q 'class="POVkeyword"' "$scenes/velmora.pov.html" || fail "velmora-convert alone wrote no page"
  cmp -s "$scenes/velmora.css" "$alone/usr/lib/velmora/velmora.css" ||
    fail "the stylesheet beside the page is not velmora-convert's"

  local window_deb=$work/package/velmora_$version-1_$arch.deb
  if [ "$window" = ON ]; then
    depends=$(depends_names "$window_deb")
    for package in velmora-convert libc6 libqt6widgets6 qt6-qpa-plugins; do
      grep -qxF "$package" <<<"$depends" || fail "velmora's Depends lacks $package: $(dpkg-deb -f "$window_deb" Depends)"
    done
    [[ "$(dpkg-deb -f "$window_deb" Depends)" == *"velmora-convert (= $version-1)"* ]] ||
      fail "velmora does not depend on velmora-convert of its own version"
    # Bound at start, so that the loader may make the table of library addresses read-only.
    local dynamic
    dynamic=$(readelf -dW "$work/unpacked-velmora/usr/lib/velmora/velmora")
    [[ "$dynamic" == *BIND_NOW* ]] || fail "the window is not linked with bind-now"
  fi
  echo "passed: $(cd "$work/package" && ls ./*.deb | sed 's|^\./||' | tr '\n' ' ')"
  for name in "${names[@]}"; do
    echo "  $name Depends: $(dpkg-deb -f "$work/package/${name}_$version-1_$arch.deb" Depends)"
  done
}

# The maintainer is a setting of the build: a build configured with one names it in the
# packages' Maintainer field and their changelog.
check_maintainer() {
  command -v dpkg-parsechangelog >/dev/null || { echo "skipped: dpkg-dev is not installed"; exit 77; }
  local maintainer="Jo Example <jo@example.org>" config=$work/configured
  cmake -S "$(dirname "$0")/.." -B "$config" -G Ninja -DVELMORA_BUILD_TESTS=OFF \
    -DVELMORA_BUILD_WINDOW=OFF "-DVELMORA_MAINTAINER=$maintainer" >/dev/null
  grep -qxF "set(CPACK_PACKAGE_CONTACT \"$maintainer\")" "$config/CPackConfig.cmake" ||
    fail "the packages' maintainer is not the one configured"
  [ "$(dpkg-parsechangelog -l "$config/install/changelog.Debian" -S Maintainer)" = "$maintainer" ] ||
    fail "the changelog is not by the maintainer configured"
  echo "passed: the maintainer configured is the packages'"
}

case "$mode" in
  layout) check_layout ;;
  package) check_package ;;
  maintainer) check_maintainer ;;
  *) fail "unknown mode '$mode'" ;;
esac
