#!/usr/bin/env bash
# Makes a release of Moonsift in OUT_DIR: the Debian package, the Linux archive, the Windows installer
# and zip, and SHA256SUMS for them. It installs what it needs, and builds the Release build in build/
# and the Windows module in build-windows/, reusing what they already hold.
# Usage: tools/release.sh OUT_DIR
set -euo pipefail

if (($# != 1)); then
    echo "usage: $0 OUT_DIR" >&2
    exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."

tools/release/install-dependencies.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)" --target Moonsift_VST3 Moonsift_LV2 Moonsift_Standalone moonsift-render
# shellcheck source=SCRIPTDIR/release/identity.sh
source tools/release/identity.sh build
# The Windows module carries the same web address (and so the same identity) as the Linux build.
MOONSIFT_WINDOWS_JOBS=$(nproc) tools/windows/build-module.sh build-windows "-DMOONSIFT_WEBSITE=$MOONSIFT_WEBSITE"

stage=$(mktemp -d "${TMPDIR:-/tmp}/moonsift-release.XXXXXX")
trap 'rm -rf "$stage"' EXIT
tools/release/stage-linux.sh build "$stage"
tools/release/make-deb.sh build "$stage" "$out"
tools/release/make-archive.sh build "$stage" "$out"

tools/release/windows.sh build-windows "$out"

artefacts=("moonsift_${MOONSIFT_VERSION}_$(dpkg --print-architecture).deb"
    "$MOONSIFT_PRODUCT_NAME-$MOONSIFT_VERSION-Linux-$(uname -m).tar.gz"
    "$MOONSIFT_PRODUCT_NAME-$MOONSIFT_VERSION-Windows-x64-Setup.exe"
    "$MOONSIFT_PRODUCT_NAME-$MOONSIFT_VERSION-Windows-x64.zip")
tools/release/write-checksums.sh "$out" "${artefacts[@]}"
echo "Release $MOONSIFT_VERSION in $out:"
cat "$out/SHA256SUMS"
