#!/usr/bin/env bash
# Builds moonsift_<version>_<arch>.deb in OUT_DIR from the files stage-linux.sh laid out in STAGE_DIR,
# its dependencies worked out from the binaries by dpkg-shlibdeps, and has lintian check it: an error or
# a warning fails the build.
# Usage: tools/release/make-deb.sh BUILD_DIR STAGE_DIR OUT_DIR
set -euo pipefail

if (($# != 3)); then
    echo "usage: $0 BUILD_DIR STAGE_DIR OUT_DIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/identity.sh
source "$here/identity.sh" "$1"
stage=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)

# dpkg-shlibdeps reads the package's files where a Debian source tree keeps them: debian/<package>,
# under a debian/control, with the DEBIAN folder that marks the package's root.
work=$(mktemp -d "${TMPDIR:-/tmp}/moonsift-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
root="$work/debian/moonsift"
mkdir -p "$work/debian"
touch "$work/debian/control"
cp -a "$stage" "$root"
mkdir "$root/DEBIAN"

mapfile -t binaries < <(cd "$work" && find debian/moonsift -type f \( -name '*.so' -o -path '*/usr/bin/*' \) | sort)
depends=$(cd "$work" && dpkg-shlibdeps -O "${binaries[@]}" | sed -n 's/^shlibs:Depends=//p')

# The framework opens the X11 libraries when the editor first shows (dlopen), so no binary names them:
# the packages that hold those libraries here are recommended, for the editor.
x11_libraries=(libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrender.so.1 libXrandr.so.2)
recommends=$(for library in "${x11_libraries[@]}"; do
    "$here/soname-package.sh" "$library"
done | sort -u | paste -sd, | sed 's/,/, /g')

architecture=$(dpkg --print-architecture)
installed_size=$(du -s --apparent-size -k "$root" | cut -f1)
fill_template "$here/control.in" |
    sed -e "s|@ARCHITECTURE@|$architecture|" -e "s|@INSTALLED_SIZE@|$installed_size|" \
        -e "s|@DEPENDS@|$depends|" -e "s|@RECOMMENDS@|$recommends|" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb="$out/moonsift_${MOONSIFT_VERSION}_${architecture}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null

# lintian warns that it runs as root, which is how CI runs it.
lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)
echo "Debian package: $deb"
