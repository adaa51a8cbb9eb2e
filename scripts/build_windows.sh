#!/bin/sh
# Cross-builds LatasRGB for 64-bit Windows with MinGW-w64 against a Qt for MinGW, and deploys
# LatasRGB-<version>-windows-x64/ with its .zip and, when wixl is installed, its installer .msi
# in the build folder.
#   build_windows.sh <build dir>
# The Qt is the one in QT_MINGW_PREFIX (a folder with lib/cmake/Qt6), else the shared archive
# ../shared/tools/qt6.4.2-mingw-w64-x86_64-posix.tar.zst beside the checkout, unpacked once into
# the build folder. Exits with 77 when there is no such Qt or no MinGW-w64 compiler.
set -eu

build=${1:?usage: build_windows.sh <build dir>}
root=$(cd "$(dirname "$0")/.." && pwd)
archive="$root/../shared/tools/qt6.4.2-mingw-w64-x86_64-posix.tar.zst"

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
    echo "no MinGW-w64 compiler (x86_64-w64-mingw32-g++-posix; scripts/setup.sh installs it)" >&2
    exit 77
fi
mkdir -p "$build"
build=$(cd "$build" && pwd)

if [ -n "${QT_MINGW_PREFIX:-}" ]; then
    qt=$(cd "$QT_MINGW_PREFIX" && pwd)
elif [ -f "$archive" ]; then
    qt="$build/qt-mingw"
    # Unpacked again only when the archive changed.
    stamp="$(stat -c '%s %Y' "$archive")"
    if [ ! -f "$build/qt-mingw.stamp" ] || [ "$(cat "$build/qt-mingw.stamp")" != "$stamp" ]; then
        rm -rf "$qt" "$build/qt-mingw.stamp"
        echo "Unpacking $(basename "$archive") into $build"
        (cd "$build" && cmake -E tar xf "$archive")
        printf '%s\n' "$stamp" >"$build/qt-mingw.stamp"
    fi
else
    echo "no Qt for MinGW: set QT_MINGW_PREFIX or put" \
        "qt6.4.2-mingw-w64-x86_64-posix.tar.zst in ../shared/tools/" >&2
    exit 77
fi
if [ ! -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    echo "$qt holds no Qt (lib/cmake/Qt6/qt.toolchain.cmake is missing)" >&2
    exit 77
fi

# Qt's toolchain file finds the Qt for MinGW and chain-loads the project's for the compilers; the
# host tools (moc, rcc, uic) are the build machine's Qt of the same version.
host_cmake_dir="/usr/lib/$(cc -dumpmachine)/cmake"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DMINGW_THREADS=posix \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir"
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}"
cmake --build "$build" --target windows_package
for package in "$build"/LatasRGB-*-windows-x64.zip "$build"/LatasRGB-*-windows-x64.msi; do
    if [ -f "$package" ]; then
        echo "$package"
    fi
done
