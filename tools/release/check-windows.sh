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
module_holder="$build_dir/check/moonsift_module_holder.exe"

source "$repo/tools/windows/expect.sh"
fail_now() {
    echo "FAIL $1"
    exit 1
}
for needed in "$installer" "$zip_file" "$check_host" "$module_holder"; do
    [[ -f $needed ]] || fail_now "$needed is missing"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/moonsift-windows-release.XXXXXX")
source "$repo/tools/windows/headless-wine.sh"
cleanup() {
    if [[ -n ${WINEPREFIX:-} ]]; then
        headless_wine_end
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
headless_wine_keep_server
drive_c="$WINEPREFIX/drive_c"
vst3_folder="$drive_c/Program Files/Common Files/VST3"
installed_bundle="C:\\Program Files\\Common Files\\VST3\\$bundle_name"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"

# The files of the prefix, leaving out the empty folder the uninstaller's copy of itself ran from (it
# is queued for deletion at the next restart before the copy inside it, so the restart cannot remove it)
# and the compiled device-setup caches wine itself writes whenever its first boot gets to them, which on a
# slow machine is while the installer runs.
prefix_files() {
    (cd "$drive_c" && find . | grep -v -x -E '\./users/[^/]+/Temp/~nsu[0-9]*\.tmp|\./windows/inf/[^/]+\.pnf' |
        sort)
}
# The Add/Remove entry as the registry holds it, read once after each install into $entry.
read_entry() {
    entry=$({ headless_wine reg query "$uninstall_key" 2>/dev/null || true; } | tr -d '\r')
}
entry_value() { sed -n "s/^ *$1 *REG_[A-Z_]* *//p" <<<"$entry"; }
entry_exists() { headless_wine reg query "$uninstall_key" >/dev/null 2>&1; }

# The uninstall command of the entry, run as Add/Remove Programs runs it. The uninstaller hands over to
# a copy of itself in the temporary folder and returns at once.
start_uninstall() {
    local command
    command=$(entry_value QuietUninstallString)
    [[ $command == \"*\"\ /S ]] || fail_now "the entry has no silent uninstall command: '$command'"
    local program=${command#\"}
    headless_wine "${program%\" /S}" /S || fail_now "the uninstall command $command failed with status $?"
}

# The copy is waited for by its command line, in this prefix.
uninstaller_copy_running() {
    local pid
    for pid in $(pgrep -f '~nsu[0-9]*\.tmp.Un\.exe'); do
        if grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null; then
            return 0
        fi
    done
    return 1
}

wait_for_uninstaller_copy() {
    local tries
    for ((tries = 0; tries < 200; tries++)); do
        uninstaller_copy_running || return 0
        sleep 0.3
    done
    fail_now "the uninstaller did not end within a minute"
}

uninstall() {
    start_uninstall
    wait_for_uninstaller_copy
    # The copy goes at the next restart.
    headless_wine wineboot -r
}

install_silently() {
    headless_wine "$installer" /S || fail_now "the silent install exited with $?"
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
    uninstaller=$(entry_value UninstallString)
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
    read_entry
    expect "the install adds the bundle and its uninstaller, and nothing else" \
        diff <(expected_additions "$before") <(comm -13 <(echo "$before") <(prefix_files))
    expect "the install removes nothing" test -z "$(comm -23 <(echo "$before") <(prefix_files))"
    expect "the bundle is in the common VST3 folder, as built" diff -r "$bundle" "$vst3_folder/$bundle_name"
    expect "the Add/Remove entry names $product" test "$(entry_value DisplayName)" = "$product"
    expect "the Add/Remove entry names $vendor" test "$(entry_value Publisher)" = "$vendor"
    expect "the Add/Remove entry names version $version" test "$(entry_value DisplayVersion)" = "$version"
    "$@"
    uninstall
    expect "the silent uninstall removes the entry" test "$(entry_exists && echo present)" = ""
    expect "the silent uninstall leaves the files as they were before" diff <(echo "$before") <(prefix_files)
}

renders_from_installed_bundle() {
    echo "   the check host on the build folder's module, then on the installed one:"
    local status=0
    headless_wine "$check_host" "$bundle" --website "$(value website)" \
        --write-renders "$scratch/build-renders.bin" >"$scratch/build-check.log" || status=$?
    expect "the check host passes on the build folder's module" test "$status" -eq 0
    ((status == 0)) || cat "$scratch/build-check.log"
    status=0
    headless_wine "$check_host" "$installed_bundle" --website "$(value website)" \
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

uninstall_while_a_host_holds_the_module() {
    local holding="$scratch/holding" holder tries
    exec {holder}> >(headless_wine "$module_holder" "$installed_bundle" >"$holding")
    for ((tries = 0; tries < 200; tries++)); do
        grep -q holding "$holding" 2>/dev/null && break
        sleep 0.3
    done
    grep -q holding "$holding" || fail_now "the module holder could not load the installed module"
    start_uninstall
    wait_for_uninstaller_copy
    expect "an uninstall while a host holds the module keeps the entry" entry_exists
    expect "and keeps the bundle whole" diff -r "$bundle" "$vst3_folder/$bundle_name"
    exec {holder}>&-
    wait "$!" || echo "     the module holder ended with status $?"
}

echo "-- on a machine with no VST3 folder yet"
install_and_uninstall renders_from_installed_bundle
echo "-- beside another plug-in, installed twice"
mkdir -p "$vst3_folder/Other.vst3/Contents/x86_64-win"
echo "another maker's module" >"$vst3_folder/Other.vst3/Contents/x86_64-win/Other.vst3"
install_and_uninstall reinstall_over_an_earlier_bundle
echo "-- while a host holds the module"
install_and_uninstall uninstall_while_a_host_holds_the_module
expect "the other plug-in is untouched" grep -qx "another maker's module" "$vst3_folder/Other.vst3/Contents/x86_64-win/Other.vst3"

if ((failures > 0)); then
    echo "$failures check(s) of the Windows release failed" >&2
    exit 1
fi
echo "The Windows release passed its checks"
