#!/usr/bin/env bash
# Checks a release that tools/release.sh wrote into OUT_DIR, from the build folders it was made from
# (build/ and build-windows/): the checksums, the Debian package unpacked and then installed and removed
# for real, the Linux archive, and the Windows installer and zip under wine.
# Usage: tools/release/check.sh OUT_DIR
set -euo pipefail

if (($# != 1)); then
    echo "usage: $0 OUT_DIR" >&2
    exit 2
fi
out=$(cd "$1" && pwd)
cd "$(dirname "$0")/../.."
# shellcheck source=SCRIPTDIR/identity.sh
source tools/release/identity.sh build

# SHA256SUMS covers every other file of the release, and each matches.
listed=$(awk '{ print $2 }' "$out/SHA256SUMS" | sort)
present=$(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS | sed 's|^\./||' | sort)
if [[ $listed != "$present" ]]; then
    echo "FAIL: SHA256SUMS lists (<) other files than the release holds (>):" >&2
    diff <(echo "$listed") <(echo "$present") >&2 || true
    exit 1
fi
(cd "$out" && sha256sum --quiet -c SHA256SUMS)

deb="$out/moonsift_${MOONSIFT_VERSION}_$(dpkg --print-architecture).deb"
tools/release/check-deb.sh build "$deb"
tools/release/check-archive.sh "$out/$MOONSIFT_PRODUCT_NAME-$MOONSIFT_VERSION-Linux-$(uname -m).tar.gz" "$deb"
tools/release/check-installed.sh build "$deb"
tools/release/check-windows.sh "$out" build-windows
echo "Release $MOONSIFT_VERSION in $out: every check passes"
