#!/usr/bin/env bash
# Checks the cross-built Windows VST3 module: its file (a 64-bit DLL needing only Windows' own DLLs,
# with the three VST3 exports), then the check host under wine without a display, comparing its
# renders with the Linux build's.
# Usage: tests/windows/check-under-wine.sh WINDOWS_BUILD_DIR WEBSITE LINUX_RENDERS
set -euo pipefail

if (($# != 3)); then
    echo "usage: $0 WINDOWS_BUILD_DIR WEBSITE LINUX_RENDERS" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(cd "$1" && pwd)
website=$2
linux_renders=$(realpath "$3")
bundle_name=Moonsift.vst3
bundle="Moonsift_artefacts/Release/VST3/$bundle_name"
module="$bundle/Contents/x86_64-win/$bundle_name"
objdump=x86_64-w64-mingw32-objdump
cd "$build_dir"

source "$repo/tools/windows/expect.sh"

# Windows' own DLLs, which every Windows 10 or 11 machine has.
system_dlls="advapi32 comdlg32 dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi user32 version
wininet winmm ws2_32 wsock32"
only_system_dlls() {
    local dll
    for dll in $imports; do
        if ! grep -qw "$(basename "${dll,,}" .dll)" <<<"$system_dlls"; then
            echo "     not a Windows DLL: $dll"
            return 1
        fi
    done
}

echo "== Module file"
echo "   $module: $(stat -c %s "$module") bytes"
headers=$($objdump -p "$module")
imports=$(awk '/DLL Name:/ { print $3 }' <<<"$headers")
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { listing = 1; next } listing && /^\t\[/ { print $3 } listing && !/^\t\[/ { listing = 0 }' <<<"$headers")
echo "   imports: $(tr '\n' ' ' <<<"$imports")"
echo "   exports: $(tr '\n' ' ' <<<"$exports")"
expect "a PE32+ file for x86-64" grep -q "file format pei-x86-64" <<<"$($objdump -f "$module")"
expect "a DLL" grep -q $'^\tDLL$' <<<"$headers"
expect "exports exactly ExitDll, GetPluginFactory and InitDll" test "$(tr '\n' ' ' <<<"$exports")" = "ExitDll GetPluginFactory InitDll "
expect "needs no DLL beyond Windows' own" only_system_dlls

echo
echo "== The check host under wine"
source "$repo/tools/windows/headless-wine.sh"
headless_wine_prefix "$build_dir/wineprefix"
# Wine reads absolute Unix paths through its Z: drive, which the working folder is on as well.
set +e
headless_wine check/moonsift_vst3_check.exe "$bundle" --website "$website" --compare-renders "$linux_renders"
status=$?
set -e
expect "the check host passed under wine" test "$status" -eq 0
exit $((failures > 0 ? 1 : 0))
