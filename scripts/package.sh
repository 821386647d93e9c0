#!/usr/bin/env bash
# Builds the Debian package of Phonometrica, Curvitrace and their command-line
# tools with CPack, and prints the package's path on standard output:
#   bash scripts/package.sh [--no-deps] [--no-build] [BUILD_DIR]      (BUILD_DIR: build)
# Install it with: sudo apt install "$(bash scripts/package.sh)"
# --no-deps skips the installation of the build's Debian packages, --no-build
# the build of what the package holds (for a tree that is built already).
set -euo pipefail
cd "$(dirname "$0")/.."
DEPS=1
BUILD_CONTENTS=1
while [ $# -gt 0 ]; do
  case $1 in
    --no-deps) DEPS=0 ;;
    --no-build) BUILD_CONTENTS=0 ;;
    *) break ;;
  esac
  shift
done
BUILD=$(realpath -m "${1:-build}")

[ $DEPS = 1 ] && bash scripts/install-deps.sh >&2
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release > "$BUILD.configure.log" 2>&1 \
    || { cat "$BUILD.configure.log" >&2; exit 1; }
fi
[ $BUILD_CONTENTS = 1 ] && cmake --build "$BUILD" -j"$(nproc)" --target phono_package_contents >&2

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
DEB="$BUILD/phonometrica_${VERSION}-1_$(dpkg --print-architecture).deb"
rm -f "$DEB"
(cd "$BUILD" && cpack -G DEB) >&2
[ -f "$DEB" ] || { echo "package.sh: cpack made no $DEB" >&2; exit 1; }
echo "$DEB"
