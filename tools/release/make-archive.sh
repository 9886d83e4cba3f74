#!/usr/bin/env bash
# Writes Moonsift-<version>-Linux-x86_64.tar.gz into OUT_DIR for users who copy plug-ins by hand: the
# two bundles, the standalone application and the renderer as stage-linux.sh laid them out in
# STAGE_DIR, with the INSTALL text and the licence, in one folder of the archive's name.
# Usage: tools/release/make-archive.sh BUILD_DIR STAGE_DIR OUT_DIR
set -euo pipefail

if (($# != 3)); then
    echo "usage: $0 BUILD_DIR STAGE_DIR OUT_DIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
# shellcheck source=SCRIPTDIR/identity.sh
source "$here/identity.sh" "$1"
stage=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)

name="$MOONSIFT_PRODUCT_NAME-$MOONSIFT_VERSION-Linux-$(uname -m)"
work=$(mktemp -d "${TMPDIR:-/tmp}/moonsift-archive.XXXXXX")
trap 'rm -rf "$work"' EXIT
folder="$work/$name"
mkdir "$folder"
cp -a "$stage/usr/lib/lv2/Moonsift.lv2" "$stage/usr/lib/vst3/Moonsift.vst3" \
    "$stage/usr/bin/moonsift" "$stage/usr/bin/moonsift-render" "$folder/"
fill_template "$here/INSTALL-linux.in" >"$folder/INSTALL"
install -m 0644 "$repo/LICENSE" "$folder/LICENSE"
chmod 0644 "$folder/INSTALL"

tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" -C "$work" -cf - "$name" |
    gzip -9n >"$out/$name.tar.gz"
echo "Linux archive: $out/$name.tar.gz"
