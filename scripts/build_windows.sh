#!/bin/sh
# Cross-builds LatasRGB for 64-bit Windows with MinGW-w64 against a Qt for MinGW, and deploys
# LatasRGB-<version>-windows-x64/ with its .zip and, when wixl is installed, its installer .msi
# in the build folder.
#   build_windows.sh <build dir>
# The Qt is the one in QT_MINGW_PREFIX (a folder with lib/cmake/Qt6), else the shared archive
# ../shared/tools/qt6.4.2-mingw-w64-x86_64-posix.tar.zst beside the checkout, unpacked once into
# the build folder; RtMidi and oscpack likewise from MINGW_DEPS_PREFIX, else
# ../shared/tools/mingw-deps-x86_64-posix.tar.zst. Exits with 77 when either is missing or there is
# no MinGW-w64 compiler.
set -eu

build=${1:?usage: build_windows.sh <build dir>}
root=$(cd "$(dirname "$0")/.." && pwd)
archive="$root/../shared/tools/qt6.4.2-mingw-w64-x86_64-posix.tar.zst"
deps_archive="$root/../shared/tools/mingw-deps-x86_64-posix.tar.zst"

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
    echo "no MinGW-w64 compiler (x86_64-w64-mingw32-g++-posix; scripts/setup.sh installs it)" >&2
    exit 77
fi
mkdir -p "$build"
build=$(cd "$build" && pwd)

# unpack <archive> <folder>: the archive's one folder, unpacked into the build folder; unpacked
# again only when the archive changed.
unpack() {
    stamp="$(stat -c '%s %Y' "$1")"
    if [ ! -f "$build/$2.stamp" ] || [ "$(cat "$build/$2.stamp")" != "$stamp" ]; then
        rm -rf "${build:?}/$2" "$build/$2.stamp"
        echo "Unpacking $(basename "$1") into $build"
        (cd "$build" && cmake -E tar xf "$1")
        printf '%s\n' "$stamp" >"$build/$2.stamp"
    fi
}

if [ -n "${QT_MINGW_PREFIX:-}" ]; then
    qt=$(cd "$QT_MINGW_PREFIX" && pwd)
elif [ -f "$archive" ]; then
    qt="$build/qt-mingw"
    unpack "$archive" qt-mingw
else
    echo "no Qt for MinGW: set QT_MINGW_PREFIX or put" \
        "qt6.4.2-mingw-w64-x86_64-posix.tar.zst in ../shared/tools/" >&2
    exit 77
fi
if [ ! -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    echo "$qt holds no Qt (lib/cmake/Qt6/qt.toolchain.cmake is missing)" >&2
    exit 77
fi

if [ -n "${MINGW_DEPS_PREFIX:-}" ]; then
    deps=$(cd "$MINGW_DEPS_PREFIX" && pwd)
elif [ -f "$deps_archive" ]; then
    deps="$build/mingw-deps"
    unpack "$deps_archive" mingw-deps
else
    echo "no RtMidi and oscpack for MinGW: set MINGW_DEPS_PREFIX or put" \
        "mingw-deps-x86_64-posix.tar.zst in ../shared/tools/" >&2
    exit 77
fi
# Only the MinGW builds' pkg-config files: the build machine's rtmidi.pc is Linux's.
PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig"
export PKG_CONFIG_LIBDIR

# Qt's toolchain file finds the Qt for MinGW and chain-loads the project's for the compilers; the
# host tools (moc, rcc, uic) are the build machine's Qt of the same version. Qt's toolchain file
# also adds the libraries' prefix to where CMake looks (QT_ADDITIONAL_PACKAGES_PREFIX_PATH).
host_cmake_dir="/usr/lib/$(cc -dumpmachine)/cmake"
if ! grep -q '^QT_ADDITIONAL_PACKAGES_PREFIX_PATH' "$build/CMakeCache.txt" 2>/dev/null; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DMINGW_THREADS=posix \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
        -DQT_ADDITIONAL_PACKAGES_PREFIX_PATH="$deps"
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}"
cmake --build "$build" --target windows_package
for package in "$build"/LatasRGB-*-windows-x64.zip "$build"/LatasRGB-*-windows-x64.msi; do
    if [ -f "$package" ]; then
        echo "$package"
    fi
done
