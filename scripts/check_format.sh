#!/bin/sh
# Fails, naming the files, when clang-format (with .clang-format at the top) would change a
# tracked C or C++ file. Untracked files, such as build folders, are not looked at.
set -eu
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
    echo "clang-format is missing: scripts/setup.sh test installs it" >&2
    exit 1
fi
unformatted=$(git ls-files -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' |
    while IFS= read -r file; do
        clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || echo "$file"
    done)
if [ -n "$unformatted" ]; then
    echo "clang-format would change these files (run clang-format -i on them):" >&2
    echo "$unformatted" >&2
    exit 1
fi
