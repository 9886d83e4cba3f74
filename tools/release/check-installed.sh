#!/usr/bin/env bash
# Installs the Debian package as a user would (apt-get install ./moonsift_...deb), checks that lilv finds
# the plug-in in /usr/lib/lv2, that the VST3 in /usr/lib/vst3 loads through the hosting code and renders
# what the build renders, and that the programs run from /usr/bin (the standalone opening its window
# under Xvfb); then removes it (apt-get remove) and
# checks that none of its files is left. The package is removed however the check ends.
# Usage: tools/release/check-installed.sh BUILD_DIR DEB
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 BUILD_DIR DEB" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/identity.sh
source "$here/identity.sh" "$1"
deb=$(realpath "$2")

installed() {
    [[ $(dpkg-query -W -f='${db:Status-Status}' moonsift 2>/dev/null || true) == installed ]]
}
if installed; then
    echo "moonsift is installed already: remove it first (apt-get remove moonsift)" >&2
    exit 1
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then
    sudo="sudo"
fi
apt_get() {
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -y -qq "$@" >/dev/null
}
work=$(mktemp -d "${TMPDIR:-/tmp}/moonsift-installed.XXXXXX")
cleanup() {
    if installed; then
        apt_get remove moonsift
    fi
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

apt_get install "$deb"
installed || { fail "apt-get did not install $deb"; exit 1; }
mapfile -t files < <(dpkg-query -L moonsift | while read -r path; do [[ -d $path ]] || echo "$path"; done)

# lilv, reading the system's LV2 folder alone, finds the plug-in there.
grep -Fqx "$MOONSIFT_LV2_URI" <<<"$(LV2_PATH=/usr/lib/lv2 lv2ls)" ||
    fail "lv2ls does not list $MOONSIFT_LV2_URI from /usr/lib/lv2"
grep -Fq "file:///usr/lib/lv2/Moonsift.lv2/" <<<"$(LV2_PATH=/usr/lib/lv2 lv2info "$MOONSIFT_LV2_URI")" ||
    fail "lv2info does not find $MOONSIFT_LV2_URI in /usr/lib/lv2/Moonsift.lv2"

# The installed programs run from /usr/bin, and the installed VST3 renders what the build's renders.
[[ $(command -v moonsift-render) == /usr/bin/moonsift-render ]] || fail "moonsift-render is not /usr/bin's"
grep -q "^Usage: moonsift-render" <<<"$(/usr/bin/moonsift-render --help)" || fail "moonsift-render --help fails"
[[ $(man -w moonsift-render 2>/dev/null) == /usr/share/man/man1/moonsift-render.1.gz ]] ||
    fail "man does not find moonsift-render(1)"
if /usr/bin/moonsift-render --quiet --plugin /usr/lib/vst3/Moonsift.vst3 "$work/installed.wav" &&
    "$MOONSIFT_RENDER" --quiet --plugin "$MOONSIFT_VST3_BUNDLE" "$work/built.wav"; then
    cmp -s "$work/installed.wav" "$work/built.wav" ||
        fail "the installed VST3 renders differently from the build's"
else
    fail "the installed VST3 does not render through /usr/bin/moonsift-render"
fi

# The standalone application starts from /usr/bin and opens its window, with a home folder of its own
# for the settings it saves.
mkdir "$work/home"
# shellcheck disable=SC2016 # the script's expansions are the Xvfb session shell's own
window_check='/usr/bin/moonsift & pid=$!
for _ in $(seq 40); do
    if xdotool search --name "^$0\$" >/dev/null; then kill $pid; exit 0; fi
    sleep 0.5
done
kill $pid 2>/dev/null; exit 1'
HOME="$work/home" xvfb-run -a bash -c "$window_check" "$MOONSIFT_PRODUCT_NAME" ||
    fail "/usr/bin/moonsift opens no window named $MOONSIFT_PRODUCT_NAME within 20 s"

apt_get remove moonsift
installed && fail "apt-get remove left moonsift installed"
for path in "${files[@]}"; do
    [[ ! -e $path ]] || fail "$path is left after apt-get remove"
done
for folder in /usr/lib/lv2/Moonsift.lv2 /usr/lib/vst3/Moonsift.vst3 /usr/share/doc/moonsift; do
    [[ ! -e $folder ]] || fail "$folder is left after apt-get remove"
done

if ((failures > 0)); then
    echo "$deb installed: $failures check(s) failed" >&2
    exit 1
fi
echo "$deb: installs, loads and removes cleanly (${#files[@]} files)"
