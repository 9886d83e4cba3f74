# shellcheck shell=bash
# Sourced by the scripts that run Windows programs under Debian's wine64 with no display.
#   headless_wine_prefix PREFIX   makes PREFIX the wine prefix of what follows, set up once for no display
#   headless_wine PROGRAM ARG...  runs a Windows program there
#   headless_wine_wait            waits until every program started in the prefix has ended
#   headless_wine_keep_server     keeps wine's server and services running between programs, which makes
#                                 each start quick (headless_wine_wait then never returns); the caller
#                                 ends it with headless_wine_end
# No display: wine's null graphics driver still gives windows (JUCE's editor needs a host window), and
# wined3d's GDI-only renderer gives the DXGI outputs JUCE's editor asks for. A crash ends the program at
# once instead of starting wine's debugger.
set -euo pipefail

headless_wine64=${MOONSIFT_WINE64:-/usr/lib/wine/wine64}
headless_wineserver="$(dirname "$headless_wine64")/wineserver"

headless_wine() {
    env -u DISPLAY -u WAYLAND_DISPLAY "$headless_wine64" "$@" 2> >(grep -v -e "^wine: " -e "rundll32.exe" >&2)
}

headless_wine_wait() {
    "$headless_wineserver" -w
}

headless_wine_keep_server() {
    "$headless_wineserver" -p
}

headless_wine_end() {
    "$headless_wineserver" -k 2>/dev/null || true
}

headless_wine_prefix() {
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
    if [[ ! -f $WINEPREFIX/.moonsift-headless ]]; then
        headless_wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
        headless_wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d no3d /f >/dev/null
        # The new prefix's desktop process started before the driver was chosen: start afresh.
        "$headless_wineserver" -k || true
        touch "$WINEPREFIX/.moonsift-headless"
    fi
}
