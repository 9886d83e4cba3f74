#!/usr/bin/env bash
# Checks the Linux archive: one folder of the archive's name holding exactly what its INSTALL text lists,
# folders as folders and files as files, the bundles and programs the same files as the Debian
# package's, and the licence the repository's LICENSE.
# Usage: tools/release/check-archive.sh ARCHIVE DEB
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 ARCHIVE DEB" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/../.." && pwd)
archive=$1
deb=$2
name=$(basename "$archive" .tar.gz)

work=$(mktemp -d "${TMPDIR:-/tmp}/moonsift-archive-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/archive" "$work/deb"
tar -xzf "$archive" -C "$work/archive"
dpkg -x "$deb" "$work/deb"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

top=$(ls -A "$work/archive")
[[ $top == "$name" ]] || fail "the archive's top level is '$top', not the folder $name"
folder="$work/archive/$name"
[[ -f $folder/INSTALL ]] || { fail "no INSTALL text"; exit 1; }

# The list under "This archive holds:", one indented entry a line; a trailing / marks a folder.
listed=$(awk '/^This archive holds:$/ { inside = 1; next }
             inside && /^  / { print $1; started = 1; next }
             inside && started { exit }' "$folder/INSTALL")
[[ -n $listed ]] || fail "INSTALL lists nothing"
held=$(cd "$folder" && for entry in * .[!.]*; do
    [[ -e $entry ]] || continue
    if [[ -d $entry ]]; then echo "$entry/"; else echo "$entry"; fi
done)
if ! difference=$(diff <(sort <<<"$listed") <(sort <<<"$held")); then
    fail "the archive differs from its INSTALL list (< listed only, > held only):"$'\n'"$difference"
fi

# The same files as the package installs.
compare() {
    if ! diff -r "$1" "$2" >/dev/null; then fail "$3 differs from the Debian package's"; fi
}
compare "$folder/Moonsift.lv2" "$work/deb/usr/lib/lv2/Moonsift.lv2" Moonsift.lv2
compare "$folder/Moonsift.vst3" "$work/deb/usr/lib/vst3/Moonsift.vst3" Moonsift.vst3
compare "$folder/moonsift" "$work/deb/usr/bin/moonsift" moonsift
compare "$folder/moonsift-render" "$work/deb/usr/bin/moonsift-render" moonsift-render
[[ -x $folder/moonsift && -x $folder/moonsift-render ]] || fail "the programs are not executable"
cmp -s "$folder/LICENSE" "$repo/LICENSE" || fail "LICENSE is not the repository's"

# What INSTALL tells a user to type copies bundles that are there.
while read -r bundle; do
    [[ -d $folder/$bundle ]] || fail "INSTALL copies $bundle, which the archive does not hold"
done < <(sed -n 's/^ *cp -r \([^ ]*\) .*/\1/p' "$folder/INSTALL")

if ((failures > 0)); then
    echo "$archive: $failures check(s) failed" >&2
    exit 1
fi
echo "$archive: contents pass"
