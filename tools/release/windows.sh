#!/usr/bin/env bash
# Writes the Windows release from the cross-built module: the NSIS installer and the zip for users who
# copy plug-ins by hand (the bundle and the licence, nothing else). The names, the version and the
# paths come from the cross build's configuration (BUILD_DIR/release/windows-release.txt).
# Usage: tools/release/windows.sh WINDOWS_BUILD_DIR OUT_DIR
#        (WINDOWS_BUILD_DIR made by tools/windows/build-module.sh)
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 WINDOWS_BUILD_DIR OUT_DIR" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/../.." && pwd)
"$repo/tools/windows/install-dependencies.sh"
release_info="$1/release/windows-release.txt"
if [[ ! -f $release_info ]]; then
    echo "$0: no $release_info: cross-build the module first (tools/windows/build-module.sh $1)" >&2
    exit 1
fi
mkdir -p "$2"
out_dir=$(cd "$2" && pwd)
value() { sed -n "s/^$1=//p" "$release_info"; }
bundle=$(value bundle)
license=$(value license)
for needed in "$bundle" "$license"; do
    if [[ ! -e $needed ]]; then
        echo "$0: $needed is missing" >&2
        exit 1
    fi
done

makensis -V2 -NOCD -DOUT_DIR="$out_dir" "$(value nsis_script)"

# Zip keeps the folder it is run in out of the paths: stage the two entries side by side. The licence
# takes the extension Windows opens with a text editor.
staging=$(mktemp -d "${TMPDIR:-/tmp}/moonsift-windows-zip.XXXXXX")
trap 'rm -rf "$staging"' EXIT
cp -R "$bundle" "$staging/"
cp "$license" "$staging/LICENSE.txt"
# A release build that fixes its time (SOURCE_DATE_EPOCH) gets the same zip from the same module.
if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
    find "$staging" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
fi
zip_file="$out_dir/$(value zip)"
rm -f "$zip_file"
(cd "$staging" && zip -q -r -X "$zip_file" "$(basename "$bundle")" LICENSE.txt)
# The archive's comment, which unzip and archive tools show, names what it is and where it goes.
echo "$(value product) $(value version), $(value vendor): copy the $(basename "$bundle") folder into" \
    'C:\Program Files\Common Files\VST3; LICENSE.txt is its licence.' | zip -q -z "$zip_file"
echo "Windows release: $out_dir/$(value installer) $zip_file"
