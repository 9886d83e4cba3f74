#!/usr/bin/env bash
# Lays out the files of the Linux release under STAGE_DIR as they go on a user's system (/usr/...), from
# a built BUILD_DIR: the two bundles, the standalone application and the renderer (stripped), the
# manual pages, the standalone's desktop entry and icon, and the documentation.
# Usage: tools/release/stage-linux.sh BUILD_DIR STAGE_DIR
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 BUILD_DIR STAGE_DIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
# shellcheck source=SCRIPTDIR/identity.sh
source "$here/identity.sh" "$1"
stage=$2

rm -rf "$stage"
install -d "$stage/usr/bin" "$stage/usr/lib/lv2" "$stage/usr/lib/vst3" "$stage/usr/share/man/man1" \
    "$stage/usr/share/applications" "$stage/usr/share/icons/hicolor/256x256/apps" \
    "$stage/usr/share/doc/moonsift"

# Debian's own packages drop the symbol tables and the compiler's notes; so do ours.
strip_binary() {
    strip --remove-section=.comment --remove-section=.note --strip-unneeded "$1"
}

cp -R "$MOONSIFT_LV2_BUNDLE" "$stage/usr/lib/lv2/"
cp -R "$MOONSIFT_VST3_BUNDLE" "$stage/usr/lib/vst3/"
install -m 0755 "$MOONSIFT_STANDALONE" "$stage/usr/bin/moonsift"
install -m 0755 "$MOONSIFT_RENDER" "$stage/usr/bin/moonsift-render"
find "$stage/usr/lib" -type d -exec chmod 0755 {} +
find "$stage/usr/lib" -type f -exec chmod 0644 {} +
find "$stage/usr/lib" -type f -name '*.so' | while read -r library; do strip_binary "$library"; done
strip_binary "$stage/usr/bin/moonsift"
strip_binary "$stage/usr/bin/moonsift-render"

help2man --no-info --version-string="$MOONSIFT_VERSION" \
    --name="render audio files through the $MOONSIFT_PRODUCT_NAME plug-in" "$MOONSIFT_RENDER" |
    gzip -9n >"$stage/usr/share/man/man1/moonsift-render.1.gz"
fill_template "$here/moonsift.1.in" | sed "s|@DATE@|$(date -u -d "@$SOURCE_DATE_EPOCH" '+%B %Y')|" |
    gzip -9n >"$stage/usr/share/man/man1/moonsift.1.gz"

fill_template "$here/moonsift.desktop.in" >"$stage/usr/share/applications/moonsift.desktop"
# The editor's background around its knot makes the icon: the middle square of the picture.
side=$(identify -format '%[fx:min(w,h)]' "$repo/assets/MoonBG.png")
convert "$repo/assets/MoonBG.png" -gravity center -crop "${side}x${side}+0+0" +repage \
    -resize 256x256 -strip "PNG24:$stage/usr/share/icons/hicolor/256x256/apps/moonsift.png"

install -m 0644 "$repo/README.md" "$stage/usr/share/doc/moonsift/README.md"
fill_template "$here/copyright.in" >"$stage/usr/share/doc/moonsift/copyright"
{
    echo "moonsift ($MOONSIFT_VERSION) unstable; urgency=medium"
    echo
    echo "  * $MOONSIFT_PRODUCT_NAME $MOONSIFT_VERSION."
    echo
    echo " -- $MOONSIFT_VENDOR <$MOONSIFT_CONTACT_EMAIL>  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$stage/usr/share/doc/moonsift/changelog.gz"
find "$stage/usr/share" -type f -exec chmod 0644 {} +
find "$stage" -type d -exec chmod 0755 {} +
