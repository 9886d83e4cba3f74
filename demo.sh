#!/usr/bin/env bash
# Installs what is needed, builds Moonsift, installs the plug-ins for the current user, and renders the
# built-in phrase through each of the nine presets into demo/. Safe to run again: it only adds what is
# missing and replaces the renders.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-dependencies.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)" --target Moonsift_VST3 Moonsift_LV2 Moonsift_Standalone moonsift-render
# Linux hosts look for plug-ins in ~/.vst3 and ~/.lv2: that is where this puts them.
cmake --install build

render=build/tools/render/moonsift-render
mkdir -p demo

# One file per preset, named after it: "Heaven & Hell" becomes heaven-and-hell.wav.
while IFS= read -r preset; do
    name=$(printf '%s' "$preset" | tr '[:upper:]' '[:lower:]' | sed -e 's/&/and/g' -e 's/[^a-z0-9]\+/-/g')
    "$render" --quiet --preset "$preset" "demo/$name.wav"
done < <("$render" --list-presets)

# One picture: the phrase above its render through the Octaver, where the octave down and the echoes
# stand out.
"$render" --quiet --preset Octaver --spectrogram demo/octaver-spectrogram.png demo/octaver.wav

echo
echo "Installed the VST3 plug-in to ~/.vst3/Moonsift.vst3 and the LV2 plug-in to ~/.lv2/Moonsift.lv2,"
echo "where Linux hosts look for them."
echo "The standalone application is build/Moonsift_artefacts/Release/Standalone/Moonsift."
echo
echo "The built-in phrase through each of the nine presets, and a spectrogram of one, are in $(pwd)/demo:"
ls -1 demo | sed 's/^/  /'
echo "Render your own sound with: $render --preset NAME INPUT.wav OUTPUT.wav (see --help)"
