#!/usr/bin/env bash
# Cross-builds the 64-bit Windows VST3 module (Release) and the VST3 check host that runs it under wine.
# Usage: tools/windows/build-module.sh BUILD_DIR [CMAKE_OPTION...]
# The options (for example -DMOONSIFT_WEBSITE=...) go to the module's configure step.
# Results: BUILD_DIR/Moonsift_artefacts/Release/VST3/Moonsift.vst3/Contents/x86_64-win/Moonsift.vst3
#          BUILD_DIR/check/moonsift_vst3_check.exe
set -euo pipefail

if (($# < 1)); then
    echo "usage: $0 BUILD_DIR [CMAKE_OPTION...]" >&2
    exit 2
fi

repo=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
build_dir=$(cd "$1" && pwd)
shift
toolchain="$repo/cmake/toolchains/mingw-w64-x86_64.cmake"
jobs=${MOONSIFT_WINDOWS_JOBS:-$(nproc)}

"$repo/tools/windows/build-deps.sh" "$build_dir/deps"

cross_configure() {
    cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DMOONSIFT_WINDOWS_DEPS_PREFIX="$build_dir/deps/prefix" "$@" >"$build_dir/configure.log" ||
        { cat "$build_dir/configure.log"; return 1; }
}

cross_configure -S "$repo" -B "$build_dir" \
    -DMOONSIFT_BUILD_TESTS=OFF -DMOONSIFT_BUILD_BENCHMARKS=OFF -DMOONSIFT_BUILD_TOOLS=OFF "$@"
cmake --build "$build_dir" --parallel "$jobs" --target Moonsift_VST3

# The check host reads the VST3 SDK headers of the same JUCE the module was built with.
juce_modules=$(sed -n 's/^JUCE_MODULES_DIR:INTERNAL=//p' "$build_dir/CMakeCache.txt")
cross_configure -S "$repo/tests/windows/check" -B "$build_dir/check" -DJUCE_MODULES_DIR="$juce_modules"
cmake --build "$build_dir/check" --parallel "$jobs"
echo "Windows VST3 module: $build_dir/Moonsift_artefacts/Release/VST3/Moonsift.vst3"
