#!/bin/sh
# What Windows shows of LatasRGB.exe without running it, read from the built executable with
# wrestool and icotool (icoutils): the icon group IDI_ICON1 with every size from 16 to 256 px (the
# 256 px one stored as PNG), the version details in Spanish, and the application manifest.
#   check_exe_resources.sh <Windows build dir> <version>
# Exits with 77 (skipped) when the Windows build or icoutils is missing.
set -u

windows=${1:?usage: check_exe_resources.sh <Windows build dir> <version>}
version=${2:?usage: check_exe_resources.sh <Windows build dir> <version>}

for tool in wrestool icotool iconv od; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool not found (scripts/setup.sh installs icoutils)"
        exit 77
    fi
done
exe=$(ls -d "$windows"/LatasRGB-*-windows-x64 2>/dev/null)/LatasRGB.exe
if [ ! -f "$exe" ]; then
    echo "skipped: no Windows build in $windows (the test windows_build makes it)"
    exit 77
fi

failures=0
check() {
    if [ "$2" = "$3" ]; then
        echo "PASS: $1"
    else
        echo "FAIL: $1: expected \"$3\", got \"$2\""
        failures=$((failures + 1))
    fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
listing=$(wrestool --list "$exe" 2>&1)
printf '%s\n' "$listing"

# The icon, by the name Qt's Windows platform plugin loads it with.
check "icon group IDI_ICON1" \
    "$(printf '%s\n' "$listing" | grep -c "^--type=14 --name='IDI_ICON1' .*type=group_icon")" 1
wrestool --extract --type=14 --name=IDI_ICON1 --output="$scratch/icon.ico" "$exe"
sizes=$(icotool --list "$scratch/icon.ico" 2>&1 |
    sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=32 .*/\1x\2/p' | tr '\n' ' ')
check "icon sizes, 32 bits each" "$sizes" "16x16 24x24 32x32 48x48 64x64 128x128 256x256 "
# Of the icon images, the 256 px one alone is a PNG (signature, then the IHDR width).
pngs=""
for name in $(printf '%s\n' "$listing" | sed -n 's/^--type=3 --name=\([0-9]*\) .*/\1/p'); do
    header=$(wrestool --extract --raw --type=3 --name="$name" "$exe" | od -A n -t x1 -N 20 | tr -d ' \n')
    case $header in
    89504e470d0a1a0a*) pngs="$pngs$(printf '%d' "0x$(printf '%s' "$header" | cut -c 33-40)") " ;;
    esac
done
check "icon images stored as PNG, by width" "$pngs" "256 "

# The version details: one block, in Spanish (0x0C0A) and UTF-16, the numbers and the texts.
check "version resource in Spanish" \
    "$(printf '%s\n' "$listing" | grep -c '^--type=16 --name=1 --language=3082 ')" 1
version_info="$scratch/version"
wrestool --extract --raw --type=16 --name=1 "$exe" >"$version_info"
# VS_FIXEDFILEINFO follows the key VS_VERSION_INFO: the file version at byte 48, the product
# version at 56, each as four 16-bit words: minor, major, then the fourth and the third field.
words() {
    od -A n -t u2 -j "$1" -N 8 "$version_info" |
        awk '{ printf "%d.%d.%d.%d", $2, $1, $4, $3 }'
}
expected_words=$(printf '%s' "$version" | awk -F. '{ printf "%d.%d.%d.%d", $1, $2, $3, $4 }')
check "file version number" "$(words 48)" "$expected_words"
check "product version number" "$(words 56)" "$expected_words"
check "translation: Spanish, UTF-16" "$(tail -c 4 "$version_info" | od -A n -t x1 | tr -d ' \n')" \
    0a0cb004
# The strings, as UTF-8 lines: a key is followed, after padding, by its value.
strings_of_version=$(iconv -f UTF-16LE -t UTF-8 "$version_info" | tr '\000' '\n')
value() {
    printf '%s\n' "$strings_of_version" | awk -v key="$1" '
        found && length($0) > 0 { print; exit }
        substr($0, length($0) - length(key) + 1) == key { found = 1 }'
}
check "string table" "$(printf '%s\n' "$strings_of_version" | grep -c '0c0a04b0$')" 1
check "FileVersion" "$(value FileVersion)" "$version"
check "ProductVersion" "$(value ProductVersion)" "$version"
check "ProductName" "$(value ProductName)" LatasRGB
check "OriginalFilename" "$(value OriginalFilename)" LatasRGB.exe
check "FileDescription" "$(value FileDescription)" "LatasRGB, control de luces LED RGB"
check "CompanyName" "$(value CompanyName)" "Los desarrolladores de LatasRGB"
check "LegalCopyright" "$(value LegalCopyright)" "© 2026 los desarrolladores de LatasRGB"

# The manifest, as Windows reads it at start (resource 1 of type 24).
manifest=$(wrestool --extract --raw --type=24 --name=1 "$exe" | tr -s ' \r\n' ' ')
has() {
    if printf '%s' "$manifest" | grep -q -- "$1"; then echo yes; else echo no; fi
}
check "manifest present" "$(printf '%s\n' "$listing" | grep -c '^--type=24 --name=1 ')" 1
check "manifest: runs as the invoker" "$(has '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>')" yes
check "manifest: Windows 10 and 11" "$(has '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>')" yes
check "manifest: UTF-8 code page" "$(has '<activeCodePage [^>]*>UTF-8</activeCodePage>')" yes
check "manifest: per-monitor v2" "$(has '<dpiAwareness [^>]*>PerMonitorV2</dpiAwareness>')" yes
check "manifest: no other DPI setting" "$(has '<dpiAware[ >]')" no
check "manifest: Common Controls 6" \
    "$(has 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"')" yes

if [ $failures -ne 0 ]; then
    echo "FAILED: $failures checks"
    exit 1
fi
echo "PASS: the executable's icon, version details and manifest"
