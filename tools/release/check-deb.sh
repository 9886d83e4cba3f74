#!/usr/bin/env bash
# Checks the Debian package without installing it: unpacked into a scratch root with dpkg -x, it holds
# the build's bundles and programs where Linux hosts and users look for them and nothing else, its
# dependencies cover every library its binaries link, its manual pages, desktop entry and copyright
# file are in place, and lilv finds the plug-in's URI in its LV2 folder (make-deb.sh has had lintian
# pass it).
# Usage: tools/release/check-deb.sh BUILD_DIR DEB
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 BUILD_DIR DEB" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/identity.sh
source "$here/identity.sh" "$1"
deb=$2

root=$(mktemp -d "${TMPDIR:-/tmp}/moonsift-deb-root.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every file, and only these: each bundle file for file as the build made it.
expected=$(
    (cd "$(dirname "$MOONSIFT_LV2_BUNDLE")" && find Moonsift.lv2 -type f | sed 's|^|usr/lib/lv2/|')
    (cd "$(dirname "$MOONSIFT_VST3_BUNDLE")" && find Moonsift.vst3 -type f | sed 's|^|usr/lib/vst3/|')
    printf '%s\n' usr/bin/moonsift usr/bin/moonsift-render \
        usr/share/man/man1/moonsift.1.gz usr/share/man/man1/moonsift-render.1.gz \
        usr/share/applications/moonsift.desktop usr/share/icons/hicolor/256x256/apps/moonsift.png \
        usr/share/doc/moonsift/README.md usr/share/doc/moonsift/copyright usr/share/doc/moonsift/changelog.gz
)
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||')
if ! difference=$(diff <(sort <<<"$expected") <(sort <<<"$actual")); then
    fail "the package's files differ from the release's (< missing, > unexpected):"$'\n'"$difference"
fi
while read -r ttl; do
    cmp -s "$(dirname "$MOONSIFT_LV2_BUNDLE")/$ttl" "$root/usr/lib/lv2/$ttl" ||
        fail "$ttl differs from the build's"
done < <(cd "$(dirname "$MOONSIFT_LV2_BUNDLE")" && find Moonsift.lv2 -type f -name '*.ttl')

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == moonsift ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$MOONSIFT_VERSION" ]] || fail "Version is '$(field Version)', not $MOONSIFT_VERSION"
[[ $(field Maintainer) == "$MOONSIFT_VENDOR <$MOONSIFT_CONTACT_EMAIL>" ]] || fail "Maintainer is '$(field Maintainer)'"
[[ $(field Homepage) == "$MOONSIFT_WEBSITE" ]] || fail "Homepage is '$(field Homepage)'"

# Each library a binary links comes from a package named in Depends.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
mapfile -t binaries < <(find "$root/usr/bin" "$root/usr/lib" -type f \( -name '*.so' -o -perm -u+x \) | sort)
while read -r soname; do
    package=$("$here/soname-package.sh" "$soname")
    grep -Fqx "$package" <<<"$depends" || fail "Depends does not name $package, which holds $soname"
done < <(for binary in "${binaries[@]}"; do objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }'; done | sort -u)
for binary in "${binaries[@]}"; do
    grep -q ', stripped' <<<"$(file -b "$binary")" || fail "${binary#"$root"} is not stripped"
done

# The manual page documents every option the renderer's --help lists.
manual=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/moonsift-render.1.gz" 2>/dev/null)
grep -q "^NAME" <<<"$manual" || fail "moonsift-render(1) has no NAME section"
while read -r option; do
    grep -Fq -- "$option" <<<"$manual" || fail "moonsift-render(1) does not mention $option"
done < <(grep -o -- '--[a-z][a-z-]*' <<<"$("$MOONSIFT_RENDER" --help)" | sort -u)
grep -q "^NAME" <<<"$(man -l "$root/usr/share/man/man1/moonsift.1.gz" 2>/dev/null)" ||
    fail "moonsift(1) has no NAME section"

desktop="$root/usr/share/applications/moonsift.desktop"
grep -qx "Exec=moonsift" "$desktop" || fail "the desktop entry does not run /usr/bin/moonsift"
grep -qx "Icon=moonsift" "$desktop" || fail "the desktop entry's icon is not moonsift"
grep -qx "Name=$MOONSIFT_PRODUCT_NAME" "$desktop" || fail "the desktop entry is not named $MOONSIFT_PRODUCT_NAME"
[[ $(identify -format '%wx%h' "$root/usr/share/icons/hicolor/256x256/apps/moonsift.png") == 256x256 ]] ||
    fail "the icon is not 256x256"

copyright="$root/usr/share/doc/moonsift/copyright"
[[ $(head -1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "the copyright file is not machine-readable"
grep -qx 'License: GPL-3+' <<<"$(sed -n '/^Files: \*$/,/^$/p' "$copyright")" || fail "the copyright file does not give GPL-3+"
for component in juce/modules VST3_SDK LV2_SDK xsimd; do
    grep -q "^Files:.*$component" "$copyright" || fail "the copyright file has no stanza for $component"
done
cmp -s "$(dirname "$0")/../../README.md" "$root/usr/share/doc/moonsift/README.md" || fail "README.md differs"

grep -Fqx "$MOONSIFT_LV2_URI" <<<"$(LV2_PATH="$root/usr/lib/lv2" lv2ls)" ||
    fail "lilv does not find $MOONSIFT_LV2_URI in the package's LV2 folder"

if ((failures > 0)); then
    echo "$deb: $failures check(s) failed" >&2
    exit 1
fi
echo "$deb: contents pass"
