#!/usr/bin/env bash
# Cross-builds static libpng and libjpeg-turbo for 64-bit Windows from Debian's own source packages,
# for the Windows VST3 module (Debian's JUCE decodes pictures with the system's libraries, and there
# are no mingw-w64 packages of these two). zlib comes from Debian's libz-mingw-w64-dev.
#
# Usage: tools/windows/build-deps.sh DEPS_DIR
# Sources are unpacked under DEPS_DIR/src and installed under DEPS_DIR/prefix; a library already in
# the prefix is not built again.
set -euo pipefail
shopt -s inherit_errexit

if (($# != 1)); then
    echo "usage: $0 DEPS_DIR" >&2
    exit 2
fi

repo=$(cd "$(dirname "$0")/../.." && pwd)
toolchain="$repo/cmake/toolchains/mingw-w64-x86_64.cmake"
mkdir -p "$1"
deps_dir=$(cd "$1" && pwd)
prefix="$deps_dir/prefix"
sources="$deps_dir/src"
jobs=$(nproc)
cd "$deps_dir"

sudo=""
if [[ $(id -u) -ne 0 ]]; then
    sudo="sudo"
fi

# apt-get source needs a deb-src entry for bookworm; take the mirror this machine's bookworm entry uses.
ensure_source_entries() {
    if apt-get source --print-uris -qq libpng1.6 >/dev/null 2>&1; then
        return
    fi
    local mirror=""
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        mirror=$(awk -v RS= '/Suites:[^\n]*bookworm([ \n]|$)/ && !/security/ {
            if (match($0, /URIs: *[^ \n]+/)) { print substr($0, RSTART + 5, RLENGTH - 5); exit } }' \
            /etc/apt/sources.list.d/debian.sources | tr -d ' ')
    fi
    if [[ -z $mirror && -f /etc/apt/sources.list ]]; then
        mirror=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list)
    fi
    mirror=${mirror:-http://deb.debian.org/debian}
    $sudo tee /etc/apt/sources.list.d/moonsift-deb-src.sources >/dev/null <<SOURCES
Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    echo "Added a deb-src entry for bookworm ($mirror) in /etc/apt/sources.list.d/moonsift-deb-src.sources"
    $sudo apt-get update -qq
}

# Unpacks Debian's source package (with Debian's patches applied) and prints its folder.
unpack_source() {
    local package=$1
    mkdir -p "$sources/$package"
    local existing
    existing=$(find "$sources/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    if [[ -z $existing ]]; then
        (cd "$sources/$package" && apt-get source -qq "$package" >&2)
        existing=$(find "$sources/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    fi
    if [[ -z $existing ]]; then
        echo "apt-get source $package unpacked nothing" >&2
        return 1
    fi
    echo "$existing"
}

cross_cmake() {
    local source_dir=$1 build_dir=$2
    shift 2
    cmake -S "$source_dir" -B "$build_dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -Wno-dev "$@" >/dev/null
    cmake --build "$build_dir" --parallel "$jobs" >/dev/null
    cmake --install "$build_dir" >/dev/null
}

build_libjpeg_turbo() {
    if [[ -f $prefix/lib/libjpeg.a && -f $prefix/lib/pkgconfig/libjpeg.pc && -f $prefix/include/jpegint.h ]]; then
        return
    fi
    echo "Cross-building libjpeg-turbo (static) from Debian's source package"
    local source_dir
    source_dir=$(unpack_source libjpeg-turbo)
    # Without the SIMD paths no assembler is needed; the plug-in embeds no JPEG pictures, JUCE merely
    # links the decoder.
    cross_cmake "$source_dir" "$deps_dir/build/libjpeg-turbo" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    # JUCE's loader asks for libjpeg's internal declarations, which Debian's -dev package ships too.
    install -m 644 "$source_dir/jpegint.h" "$prefix/include/"
}

build_libpng() {
    if [[ -f $prefix/lib/libpng.a && -f $prefix/lib/pkgconfig/libpng.pc ]]; then
        return
    fi
    echo "Cross-building libpng (static) from Debian's source package"
    local source_dir
    source_dir=$(unpack_source libpng1.6)
    cross_cmake "$source_dir" "$deps_dir/build/libpng" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

ensure_source_entries
build_libjpeg_turbo
build_libpng
echo "Windows image libraries are in $prefix"
