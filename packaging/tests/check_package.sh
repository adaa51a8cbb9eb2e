#!/bin/sh
# Checks of the Debian package, run by CTest; everything stays inside the build folder.
#   check_package.sh STEP BUILD_DIR WITH_BOARD CPACK
# build     builds the package with CPack into BUILD_DIR/package-test
# contents  its files, with their modes, equal the table expected_contents.txt (and
#           expected_contents_board.txt once the virtual board is built)
# installed the validators pass on the unpacked tree, every desktop entry's Exec (its actions'
#           too) and Icon resolve in it, every icon is the size its folder says
# version   the unpacked latasrgb prints its version and help with no display at all
# manual_pages
#           the Spanish manual pages say what the English ones say (options, files, exit status),
#           their options are the ones the programs' --help lists, "man -L es" shows them
# user_manual
#           the unpacked "latasrgb --manual", as the desktop entry's action runs it, hands the
#           unpacked manual to xdg-open (a stand-in that records it), on an Xvfb of its own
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
        for program in $(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry"); do
            [ -x "$root/usr/bin/$program" ] || fail "$entry: Exec=$program is not in /usr/bin"
        done
        icon=$(sed -n 's/^Icon=//p' "$entry")
        [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
            fail "$entry: Icon=$icon has no scalable icon"
    done
    grep -qx 'Exec=latasrgb --manual' "$apps/latasrgb.desktop" ||
        fail "latasrgb.desktop has no action that opens the user manual"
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
    env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/latasrgb" --help | grep -q -- '--port <\[N=\]NAME>' ||
        fail "--help does not list --port"
    ;;
manual_pages)
    unpack
    man=$root/usr/share/man
    # What one section of a page names: its long options, its files, its numbers.
    section() { # page title: the section's lines
        zcat "$1" | awk -v title="$2" '
            /^\.SH / { name = substr($0, 5); gsub(/"/, "", name); on = name == title; next }
            on'
    }
    options() { sed 's/\\//g' | grep -o -- '--[a-z][a-z-]*' | sort -u; }
    files() { sed -n 's/^\.IR\{0,1\} \([^ ]*\).*/\1/p' | sed 's/\\//g' | sort -u; }
    numbers() { grep -o '[0-9][0-9]*' | sort -u; }
    for page in "$man"/man1/*.1.gz; do
        name=$(basename "$page" .1.gz)
        es=$man/es/man1/$name.1.gz
        [ -f "$es" ] || fail "$name has no Spanish manual page"
        for what in options files numbers; do
            case $what in
            options) en_title=OPTIONS es_title=OPCIONES ;;
            files) en_title=FILES es_title=ARCHIVOS ;;
            numbers) en_title="EXIT STATUS" es_title="ESTADO DE SALIDA" ;;
            esac
            section "$page" "$en_title" | $what >"$out/$name.en.$what"
            section "$es" "$es_title" | $what >"$out/$name.es.$what"
            diff -u "$out/$name.en.$what" "$out/$name.es.$what" ||
                fail "$name: the Spanish page's $what differ from the English page's"
        done
        # The options the program lists (Qt's --help-all left aside) are the ones documented.
        mkdir -p -m 0700 "$out/runtime"
        XDG_RUNTIME_DIR=$out/runtime QT_QPA_PLATFORM=offscreen "$root/usr/bin/$name" --help |
            options | grep -vx -- --help-all >"$out/$name.help.options" || true
        diff -u "$out/$name.help.options" "$out/$name.en.options" ||
            fail "$name: the manual pages' options differ from its --help"
        LC_ALL=C.UTF-8 MANPATH=$man man -L es -P cat "$name" 2>/dev/null | grep -q DESCRIPCIÓN ||
            fail "man -L es $name does not show the Spanish page"
        LC_ALL=C.UTF-8 MANPATH=$man man -L C -P cat "$name" 2>/dev/null | grep -q DESCRIPTION ||
            fail "man -L C $name does not show the English page"
    done
    ;;
user_manual)
    unpack
    # A stand-in for xdg-open, the launcher Qt uses on Linux desktops, first on the PATH.
    mkdir -p "$out/fake-bin"
    opened=$out/xdg-open.args
    rm -f "$opened"
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s.part" && mv "%s.part" "%s"\n' \
        "$opened" "$opened" "$opened" >"$out/fake-bin/xdg-open"
    chmod +x "$out/fake-bin/xdg-open"
    rm -f "$out/display"
    Xvfb -displayfd 9 -screen 0 640x480x24 -nolisten tcp 9>"$out/display" 2>"$out/xvfb.log" &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null' EXIT
    tries=0
    while [ ! -s "$out/display" ] && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    [ -s "$out/display" ] || fail "Xvfb did not start: $(cat "$out/xvfb.log")"
    (
        unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION BROWSER DEFAULT_BROWSER
        command=$(sed -n 's/^Exec=latasrgb //p' "$root/usr/share/applications/latasrgb.desktop")
        mkdir -p -m 0700 "$out/runtime"
        DISPLAY=":$(cat "$out/display")" QT_QPA_PLATFORM=xcb PATH="$out/fake-bin:$PATH" \
            XDG_RUNTIME_DIR="$out/runtime" "$root/usr/bin/latasrgb" $command
    ) || fail "latasrgb --manual failed"
    # The launcher runs detached: wait for what it recorded.
    tries=0
    while [ ! -f "$opened" ] && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    [ -f "$opened" ] || fail "latasrgb --manual started no xdg-open"
    manual=$(cd "$root" && pwd)/usr/share/doc/latasrgb/manual/index.html
    [ "$(cat "$opened")" = "file://$manual" ] || fail "latasrgb --manual opened '$(cat "$opened")'"
    grep -q '<title>Manual de LatasRGB</title>' "$manual" || fail "$manual is not the user manual"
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
