#!/bin/sh
# Checks of the Debian package, run by CTest; everything stays inside the build folder.
#   check_package.sh STEP BUILD_DIR WITH_BOARD CPACK
# build     builds the package with CPack into BUILD_DIR/package-test
# contents  its files, with their modes, equal the table expected_contents.txt (and
#           expected_contents_board.txt once the virtual board is built)
# installed the validators pass on the unpacked tree, every desktop entry's Exec and Icon
#           resolve in it, every icon is the size its folder says
# version   the unpacked latasrgb prints its version and help with no display at all
# lintian   lintian finds no error
set -eu
step=$1 build=$2 with_board=$3 cpack=$4
here=$(cd "$(dirname "$0")" && pwd)
out=$build/package-test

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

package() {
    set -- "$out"/latasrgb_*.deb
    [ $# -eq 1 ] && [ -f "$1" ] || fail "expected one package in $out, found: $*"
    echo "$1"
}

# Unpacks the package into a folder of this step's own, as tests run in parallel.
unpack() {
    root=$out/root-$step
    rm -rf "$root"
    dpkg-deb -x "$(package)" "$root"
}

case $step in
build)
    rm -rf "$out"
    "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out"
    deb=$(package)
    dpkg-deb --info "$deb"
    ;;
contents)
    deb=$(package)
    {
        cat "$here/expected_contents.txt"
        [ "$with_board" = ON ] && cat "$here/expected_contents_board.txt"
    } | grep -v -e '^#' -e '^$' | sort >"$out/contents.expected"
    # Files and links with their modes; the folders follow from them.
    dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $1, $2, $6 }' |
        sort >"$out/contents.actual"
    diff -u "$out/contents.expected" "$out/contents.actual" || fail "the package's contents differ"
    ;;
installed)
    unpack
    apps=$root/usr/share/applications
    desktop-file-validate "$apps"/*.desktop || fail "desktop-file-validate"
    appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli"
    for entry in "$apps"/*.desktop; do
        program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
        icon=$(sed -n 's/^Icon=//p' "$entry")
        [ -x "$root/usr/bin/$program" ] || fail "$entry: Exec=$program is not in /usr/bin"
        [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
            fail "$entry: Icon=$icon has no scalable icon"
    done
    for png in "$root"/usr/share/icons/hicolor/*x*/apps/*.png; do
        size=$(basename "$(dirname "$(dirname "$png")")")
        file "$png" | grep -q "PNG image data, ${size%x*} x ${size#*x}," ||
            fail "$png is not a $size PNG: $(file -b "$png")"
    done
    ;;
version)
    unpack
    version=$(dpkg-deb --field "$(package)" Version)
    # Offscreen, and also with the default platform and no display to reach: neither needs one.
    for platform in offscreen xcb; do
        printed=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=$platform \
            "$root/usr/bin/latasrgb" --version) || fail "--version failed ($platform)"
        [ "$printed" = "latasrgb $version" ] ||
            fail "--version printed '$printed', not 'latasrgb $version' ($platform)"
    done
    env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/latasrgb" --help | grep -q -- '--port <NAME>' ||
        fail "--help does not list --port"
    ;;
lintian)
    lintian --fail-on error --display-level '>=warning' --no-tag-display-limit "$(package)" ||
        fail "lintian found errors"
    ;;
*)
    fail "unknown step $step"
    ;;
esac
echo "PASS: $step"
