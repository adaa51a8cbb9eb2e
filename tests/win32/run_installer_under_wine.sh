#!/bin/sh
# The Windows installer as an administrator uses it, under Wine in a prefix of the test's own:
# installs LatasRGB-<version>-windows-x64.msi silently over the same program packed as a lower
# version (built here from the same deployed files) and checks that only the newer one is left:
# its files in Program Files, its Start-menu shortcut, its entry in "Add or Remove Programs" with
# icon, publisher and version. Runs the installed LatasRGB.exe with COM1 on a pseudo-terminal
# ("Activar" writes 700) and with --manual, checks that the lower version is refused, uninstalls
# and checks that nothing of it is left, not even a settings key of the program that opened no USB
# board.
#   run_installer_under_wine.sh <build dir> <Windows build dir> <version>
# Exits with 77 (skipped) when the Windows build or its installer, wixl, Wine, Xvfb or xdotool is
# missing. The prefix is kept for the next run only when this one removed everything it installed.
set -u

usage="usage: run_installer_under_wine.sh <build dir> <Windows build dir> <version>"
build=${1:?$usage}
windows=${2:?$usage}
version=${3:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)

for tool in wine wineserver Xvfb xdotool wixl wixl-heat strings cc cmake; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool not found (scripts/setup.sh installs it)"
        exit 77
    fi
done
[ -d "$windows" ] && windows=$(cd "$windows" && pwd)
deployed=$(ls -d "$windows"/LatasRGB-"$version"-windows-x64 2>/dev/null)
msi="$windows/LatasRGB-$version-windows-x64.msi"
icon="$windows/icon/latasrgb.ico"
if [ ! -f "$deployed/LatasRGB.exe" ] || [ ! -f "$msi" ] || [ ! -f "$icon" ]; then
    echo "skipped: no Windows build with its installer in $windows (the test windows_build makes it)"
    exit 77
fi

# The same program as a lower version: the minor version before, or x.9 of the major one before.
major=${version%%.*}
minor=${version#*.}
minor=${minor%%.*}
if [ "$minor" -gt 0 ]; then
    lower="$major.$((minor - 1))"
elif [ "$major" -gt 0 ]; then
    lower="$((major - 1)).9"
else
    echo "FAILED: no lower version than $version to upgrade from"
    exit 1
fi
publisher="Los desarrolladores de LatasRGB"

# A fresh prefix, unless the last run left the one it made clean.
[ -f "$build/prefix-clean" ] || rm -rf "$build/wineprefix"
rm -f "$build/prefix-clean"

. "$here/wine_session.sh"
. "$here/wine_window.sh"

lower_msi="$build/LatasRGB-$lower-windows-x64.msi"
step lower_msi cmake -DWIXL=wixl -DWIXL_HEAT=wixl-heat -DWXS="$root/packaging/windows/LatasRGB.wxs" \
    -DDEPLOY_DIR="$deployed" -DICON="$icon" -DVERSION="$lower" -DMANUFACTURER="$publisher" \
    -DDESCRIPTION="LatasRGB, control de luces LED RGB" -DWORK_DIR="$build/msi-$lower" \
    -DMSI="$lower_msi" -P "$root/cmake/windows_installer.cmake"
build_pty_helper
start_xvfb
began=$(date +%s)
start_pty_helper
map_port COM1
drive_c="$WINEPREFIX/drive_c"
installed="$drive_c/Program Files/LatasRGB"
# Windows Installer's cache folder, which Windows always has and Wine makes at the first install.
mkdir -p "$drive_c/windows/Installer"
(cd "$drive_c" && find . | sort) >"$build/files-before"

# msiexec <arguments>: its exit status, as Wine reports it (the low byte of Windows' code).
msiexec() {
    $limit_test wine msiexec "$@" /qn >>"$build/msiexec.log" 2>&1
}

# registry_entries <key>: every value under the key, a line each, as "<key>|<name>|<value>".
registry_entries() {
    $limit_test wine reg query "$1" /s 2>/dev/null | tr -d '\r' | awk -F '    ' '
        /^HKEY_/ { key = $0; next }
        NF >= 4 { value = $4; for (i = 5; i <= NF; i++) value = value "    " $i
                  print key "|" $2 "|" value }'
}

# value_of <entries> <key> <name> (through the environment: awk -v would read the key's
# backslashes as escapes)
value_of() {
    printf '%s\n' "$1" | key="$2" name="$3" awk -F '|' '
        $1 == ENVIRON["key"] && $2 == ENVIRON["name"] { print $3 }'
}

# windows_to_unix <C:\path>: the file in the prefix.
windows_to_unix() {
    printf '%s/%s' "$drive_c" "$(printf '%s' "${1#C:\\}" | tr '\\' /)"
}

# check_installed <version>: the program of that version is installed, and no other.
check_installed() {
    # Every deployed file, the same, in Program Files (the 64-bit one), and nothing more.
    [ -d "$installed" ] || fail "$1: no $installed"
    [ ! -e "$drive_c/Program Files (x86)/LatasRGB" ] || fail "$1: installed as a 32-bit program"
    [ "$(cd "$installed" && find . | sort)" = "$(cd "$deployed" && find . | sort)" ] ||
        fail "$1: Program Files\\LatasRGB holds other files than the deploy folder"
    (cd "$deployed" && find . -type f) | while read -r file; do
        cmp -s "$deployed/$file" "$installed/$file" || fail "$1: $file differs from the deployed one"
    done || exit 1

    # One entry in "Add or Remove Programs".
    entries=$(registry_entries 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall')
    keys=$(printf '%s\n' "$entries" | awk -F '|' '$2 == "DisplayName" && $3 == "LatasRGB" { print $1 }')
    [ "$(printf '%s\n' "$keys" | grep -c .)" = 1 ] || fail "$1: uninstall entries: $keys"
    product_code=${keys##*\\}
    [ "$(value_of "$entries" "$keys" DisplayVersion)" = "$1" ] ||
        fail "$1: the entry's version is $(value_of "$entries" "$keys" DisplayVersion)"
    [ "$(value_of "$entries" "$keys" Publisher)" = "$publisher" ] ||
        fail "$1: the entry's publisher is $(value_of "$entries" "$keys" Publisher)"
    [ "$(value_of "$entries" "$keys" UninstallString)" = "MsiExec.exe /X$product_code" ] ||
        fail "$1: the entry's uninstall command is $(value_of "$entries" "$keys" UninstallString)"
    # Its icon is the product's icon, kept by Windows Installer.
    products=$(registry_entries 'HKLM\Software\Classes\Installer\Products')
    product=$(printf '%s\n' "$products" | awk -F '|' '$2 == "ProductName" && $3 == "LatasRGB" { print $1 }')
    [ "$(printf '%s\n' "$product" | grep -c .)" = 1 ] || fail "$1: installed products: $product"
    product_icon=$(value_of "$products" "$product" ProductIcon)
    cmp -s "$(windows_to_unix "$product_icon")" "$icon" 2>/dev/null ||
        fail "$1: the entry's icon \"$product_icon\" is not the program's"

    # One Start-menu shortcut to the program: the per-machine one, which Wine puts in the user's
    # Start menu rather than the one of all users.
    shortcuts=$(find "$drive_c" -path '*/Start Menu/Programs/*' -name LatasRGB.lnk)
    [ "$(printf '%s\n' "$shortcuts" | grep -c .)" = 1 ] || fail "$1: shortcuts: $shortcuts"
    link_texts=$(strings -a -e l "$shortcuts"; strings -a "$shortcuts")
    for text in 'C:\Program Files\LatasRGB\LatasRGB.exe' 'C:\Program Files\LatasRGB\'; do
        printf '%s\n' "$link_texts" | grep -qxF "$text" || fail "$1: the shortcut lacks \"$text\""
    done
    shortcut_icon=$(printf '%s\n' "$link_texts" | grep -o 'C:\\.*\.ico$' | head -n 1)
    cmp -s "$(windows_to_unix "$shortcut_icon")" "$icon" 2>/dev/null ||
        fail "$1: the shortcut's icon \"$shortcut_icon\" is not the program's"

    # And one to the user manual beside it.
    manuals=$(find "$drive_c" -path '*/Start Menu/Programs/*' -name 'Manual de LatasRGB.lnk')
    [ "$(printf '%s\n' "$manuals" | grep -c .)" = 1 ] || fail "$1: manual shortcuts: $manuals"
    { strings -a -e l "$manuals"; strings -a "$manuals"; } |
        grep -qxF 'C:\Program Files\LatasRGB\manual.html' ||
        fail "$1: the manual's shortcut does not lead to manual.html"
}

# A first install, of the lower version.
installing=$(date +%s)
msiexec /i "$(windows_path "$lower_msi")" || fail "installing $lower: exit status $?"
install_s=$(($(date +%s) - installing))
check_installed "$lower"
lower_code=$product_code

# The upgrade: the newer version replaces the lower one.
upgrading=$(date +%s)
msiexec /i "$(windows_path "$msi")" || fail "upgrading to $version: exit status $?"
upgrade_s=$(($(date +%s) - upgrading))
check_installed "$version"
[ "$product_code" != "$lower_code" ] || fail "$lower and $version have the same product code"

# The installed program runs: the window, and "Activar" (at 104,48, 89x33) writes 700.
ran=$(date +%s)
start_program 'C:\Program Files\LatasRGB\LatasRGB.exe'
click 148 64
expect_sent 700
quit_program
run_s=$(($(date +%s) - ran))

# "--manual" hands manual.html to the shell, which under Wine passes it on to winebrowser, and
# that tries the browsers its registry value names: the program ends with 0 when one takes the
# manual, with 1 when none does or no program is there for .html files at all (as in this prefix
# without Gecko, until the test gives .html the association Wine makes with it). The browser here
# is the test's own and records what it is given.
# registry <reg arguments...>
registry() {
    $limit_test wine reg "$@" >>"$build/manual.log" 2>&1 || fail "wine reg $* failed"
}
# manual_with_browsers <browsers>: the program's exit code.
manual_with_browsers() {
    registry add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$1" /f
    program='C:\Program Files\LatasRGB\LatasRGB.exe'
    cat >"$build/run_manual.bat" <<END
@start /wait "" "$program" --manual
@echo %errorlevel% > "$(windows_path "$exchange/manual_exit_code")"
END
    rm -f "$exchange/manual_exit_code"
    $limit_test wine cmd /c "$(windows_path "$build/run_manual.bat")" >>"$build/manual.log" 2>&1
    tr -d '\r\n ' <"$exchange/manual_exit_code" 2>/dev/null
}
browser="$build/browser"
asked="$build/browser-asked"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$asked" >"$browser"
chmod +x "$browser"
rm -f "$asked" "$build/manual.log"
code=$(manual_with_browsers "$browser")
[ "$code" = 1 ] || fail "--manual with no program for .html: exit code \"$code\" (see manual.log)"
[ ! -e "$asked" ] || fail "a browser was given \"$(cat "$asked")\" with no program for .html"
registry add 'HKCR\.html' /ve /d htmlfile /f
code=$(manual_with_browsers "$browser")
[ "$code" = 0 ] || fail "--manual with a browser: exit code \"$code\" (see manual.log)"
# winebrowser starts the browser and does not wait for it.
tries=0
while ! grep -q 'manual\.html$' "$asked" 2>/dev/null && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
grep -q 'manual\.html$' "$asked" 2>/dev/null ||
    fail "the browser was not given manual.html: \"$(cat "$asked" 2>/dev/null)\""
code=$(manual_with_browsers "$build/no-such-browser")
[ "$code" = 1 ] || fail "--manual without a browser: exit code \"$code\" (see manual.log)"
registry delete 'HKCU\Software\Wine\WineBrowser' /f
registry delete 'HKCR\.html' /f

# The lower version is refused while the newer one is installed: Windows' 1603 reaches Unix as 67.
msiexec /i "$(windows_path "$lower_msi")"
status=$?
[ $status = 67 ] || fail "installing $lower over $version: exit status $status, not 67 (1603)"
check_installed "$version"

# Removed as "Add or Remove Programs" does it: nothing of it is left.
removing=$(date +%s)
msiexec /x "$product_code" || fail "uninstalling: exit status $?"
remove_s=$(($(date +%s) - removing))
stop_server # which writes the registry out to the prefix's files
[ ! -e "$installed" ] || fail "$installed is left after uninstalling"
(cd "$drive_c" && find . | sort) >"$build/files-after"
diff "$build/files-before" "$build/files-after" >"$build/files-left" ||
    fail "files are left or gone after uninstalling: $(cat "$build/files-left")"
left=$(grep -i -c latasrgb "$WINEPREFIX/system.reg")
[ "$left" = 0 ] || fail "$left lines of the registry name LatasRGB after uninstalling"
# The program ran, but opened no USB board: it made no settings key of its own.
grep -i -F '[Software\\LatasRGB' "$WINEPREFIX/user.reg" &&
    fail "the user's registry holds the key above, though the program opened no USB board"
touch "$build/prefix-clean"

echo "PASS: $lower installed, upgraded to $version (files, shortcut, uninstall entry)," \
    "the installed program sends 700 and opens its manual in a browser or ends with 1 without one," \
    "$lower refused, uninstalled without a trace" \
    "(Wine start-up $((installing - began)) s, install $install_s s, upgrade $upgrade_s s," \
    "run $run_s s, uninstall $remove_s s)"
