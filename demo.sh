#!/usr/bin/env bash
# Installs what is needed, builds Moonsift and installs the plug-ins for the current user.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-dependencies.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)" --target Moonsift_VST3 Moonsift_LV2 Moonsift_Standalone
cmake --install build

echo
echo "Installed the VST3 plug-in to ~/.vst3/Moonsift.vst3 and the LV2 plug-in to ~/.lv2/Moonsift.lv2."
echo "The standalone application is build/Moonsift_artefacts/Release/Standalone/Moonsift."
