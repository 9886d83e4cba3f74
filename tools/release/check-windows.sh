#!/usr/bin/env bash
# Checks the Windows release the way users install it. The zip must hold exactly the bundle and the
# licence. The installer runs under wine in a scratch prefix of its own: a silent install puts the
# bundle into the common VST3 folder and an Add/Remove Programs entry naming the product, the maker and
# the version; the check host loads the installed module and must render as it does from the build
# folder; the silent uninstall, run as Add/Remove Programs runs it, must leave the prefix's files as
# they were before (another plug-in's bundle in the VST3 folder included) and no entry.
# Usage: tools/release/check-windows.sh OUT_DIR WINDOWS_BUILD_DIR
#        (OUT_DIR written by tools/release/windows.sh from WINDOWS_BUILD_DIR)
set -euo pipefail
export LC_ALL=C

if (($# != 2)); then
    echo "usage: $0 OUT_DIR WINDOWS_BUILD_DIR" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/../.." && pwd)
"$repo/tools/windows/install-dependencies.sh"
out_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
release_info="$build_dir/release/windows-release.txt"
if [[ ! -f $release_info ]]; then
    echo "FAIL no $release_info: cross-build the module with tools/windows/build-module.sh" >&2
    exit 1
fi
value() { sed -n "s/^$1=//p" "$release_info"; }
# What users must see, written out apart from the build's identity settings; the version is VERSION's.
product=Moonsift
vendor=Crowfen
version=$(head -n 1 "$repo/VERSION")
installer="$out_dir/$product-$version-Windows-x64-Setup.exe"
zip_file="$out_dir/$product-$version-Windows-x64.zip"
bundle=$(value bundle)
bundle_name=$(basename "$bundle")
check_host="$build_dir/check/moonsift_vst3_check.exe"

failures=0
expect() {
    local what=$1
    shift
    if "$@"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        failures=$((failures + 1))
    fi
}
fail_now() {
    echo "FAIL $1"
    exit 1
}
for needed in "$installer" "$zip_file" "$check_host"; do
    [[ -f $needed ]] || fail_now "$needed is missing"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/moonsift-windows-release.XXXXXX")
source "$repo/tools/windows/headless-wine.sh"
cleanup() {
    if [[ -n ${WINEPREFIX:-} ]]; then
        "$headless_wineserver" -k 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'echo "FAIL line $LINENO of $0: $BASH_COMMAND" >&2' ERR

echo "== The zip"
entries_of_bundle() {
    (cd "$(dirname "$bundle")" && find "$bundle_name" \( -type d -printf '%p/\n' \) -o -printf '%p\n')
    echo LICENSE.txt
}
expect "the zip is intact" unzip -tqq "$zip_file"
expect "the zip holds exactly $bundle_name and LICENSE.txt" \
    diff <(entries_of_bundle | sort) <(unzip -Z1 "$zip_file" | sort)
unzip -qq "$zip_file" -d "$scratch/unzipped"
expect "its bundle is the built one" diff -r "$bundle" "$scratch/unzipped/$bundle_name"
expect "its licence is the repository's" cmp -s "$(value license)" "$scratch/unzipped/LICENSE.txt"
expect "its comment names $product, $vendor and $version" \
    grep -q "^$product $version, $vendor:" <(unzip -zqq "$zip_file")

echo
echo "== The installer under wine"
headless_wine_prefix "$scratch/wineprefix"
drive_c="$WINEPREFIX/drive_c"
vst3_folder="$drive_c/Program Files/Common Files/VST3"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"

# The files of the prefix, leaving out the empty folder the uninstaller's copy of itself ran from: it
# is queued for deletion at the next restart before the copy inside it, so the restart cannot remove it.
prefix_files() {
    (cd "$drive_c" && find . | grep -v -x -E '\./users/[^/]+/Temp/~nsu[0-9]*\.tmp' | sort)
}
registry_value() {
    { headless_wine reg query "$uninstall_key" /v "$1" 2>/dev/null || true; } | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
entry_exists() { headless_wine reg query "$uninstall_key" >/dev/null 2>&1; }

# Run as Add/Remove Programs does; the uninstaller hands over to a copy of itself and returns at once.
uninstall() {
    local command
    command=$(registry_value QuietUninstallString)
    [[ $command == \"*\"\ /S ]] || fail_now "the entry has no silent uninstall command: '$command'"
    local program=${command#\"}
    program=${program%\" /S}
    headless_wine "$program" /S
    headless_wine_wait
    headless_wine wineboot -r
    headless_wine_wait
}

install_silently() {
    headless_wine "$installer" /S || fail_now "the silent install exited with $?"
    headless_wine_wait
}

with_parents() {
    local path=$1
    while [[ $path != . ]]; do
        echo "$path"
        path=$(dirname "$path")
    done
}

# What an install may add to the prefix: the built bundle's files in the VST3 folder, the uninstaller
# the entry names, and the folders they need.
expected_additions() {
    local before=$1 uninstaller
    uninstaller=$(registry_value UninstallString)
    uninstaller=${uninstaller//\"/}
    uninstaller="./${uninstaller#C:\\}"
    {
        with_parents "./Program Files/Common Files/VST3"
        (cd "$(dirname "$bundle")" && find "$bundle_name") | sed 's|^|./Program Files/Common Files/VST3/|'
        with_parents "${uninstaller//\\//}"
    } | sort -u | comm -23 - <(echo "$before")
}

install_and_uninstall() {
    local before
    before=$(prefix_files)
    install_silently
    expect "the install adds the bundle and its uninstaller, and nothing else" \
        diff <(expected_additions "$before") <(comm -13 <(echo "$before") <(prefix_files))
    expect "the install removes nothing" test -z "$(comm -23 <(echo "$before") <(prefix_files))"
    expect "the bundle is in the common VST3 folder, as built" diff -r "$bundle" "$vst3_folder/$bundle_name"
    expect "the Add/Remove entry names $product" test "$(registry_value DisplayName)" = "$product"
    expect "the Add/Remove entry names $vendor" test "$(registry_value Publisher)" = "$vendor"
    expect "the Add/Remove entry names version $version" test "$(registry_value DisplayVersion)" = "$version"
    "$@"
    uninstall
    expect "the silent uninstall removes the entry" test "$(entry_exists && echo present)" = ""
    expect "the silent uninstall leaves the files as they were before" diff <(echo "$before") <(prefix_files)
}

renders_from_installed_bundle() {
    echo "   the check host on the build folder's module, then on the installed one:"
    local installed="C:\\Program Files\\Common Files\\VST3\\$bundle_name"
    local status=0
    headless_wine "$check_host" "$bundle" --website "$(value website)" \
        --write-renders "$scratch/build-renders.bin" >"$scratch/build-check.log" || status=$?
    expect "the check host passes on the build folder's module" test "$status" -eq 0
    ((status == 0)) || cat "$scratch/build-check.log"
    status=0
    headless_wine "$check_host" "$installed" --website "$(value website)" \
        --compare-renders "$scratch/build-renders.bin" >"$scratch/installed-check.log" || status=$?
    expect "the check host passes on the installed module and renders as from the build folder" \
        test "$status" -eq 0
    ((status == 0)) || cat "$scratch/installed-check.log"
}

reinstall_over_an_earlier_bundle() {
    echo "left by an earlier version" >"$vst3_folder/$bundle_name/Contents/earlier.txt"
    install_silently
    expect "installing again replaces the earlier bundle whole" diff -r "$bundle" "$vst3_folder/$bundle_name"
}

echo "-- on a machine with no VST3 folder yet"
install_and_uninstall renders_from_installed_bundle
echo "-- beside another plug-in, installed twice"
mkdir -p "$vst3_folder/Other.vst3/Contents/x86_64-win"
echo "another maker's module" >"$vst3_folder/Other.vst3/Contents/x86_64-win/Other.vst3"
install_and_uninstall reinstall_over_an_earlier_bundle
expect "the other plug-in is untouched" grep -qx "another maker's module" "$vst3_folder/Other.vst3/Contents/x86_64-win/Other.vst3"

if ((failures > 0)); then
    echo "$failures check(s) of the Windows release failed" >&2
    exit 1
fi
echo "The Windows release passed its checks"
