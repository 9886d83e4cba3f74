#!/usr/bin/env bash
# lilv, which most LV2 hosts use, must find the plug-in by its absolute URI and read its ports.
set -euo pipefail
bundle=$1
uri=$2
info=$(LV2_PATH="$(cd "$(dirname "$bundle")" && pwd)" lv2info "$uri")
grep -q "Name:.*Moonsift" <<<"$info" || { echo "lv2info did not report the name:"; echo "$info"; exit 1; }
grep -q "Author:.*Crowfen" <<<"$info" || { echo "lv2info did not report the maker:"; echo "$info"; exit 1; }
for symbol in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
    grep -q "Symbol: *$symbol\$" <<<"$info" || { echo "lv2info lists no port $symbol:"; echo "$info"; exit 1; }
done
# The parameters travel as patch messages on the atom ports; the description names each of them.
for name in Balance Delay Feedback Lfo Frequency Mix PitchLeft PitchRight Bypass ShowKnobs Presets; do
    grep -q "rdfs:label \"$name\"" "$bundle/dsp.ttl" || { echo "the bundle does not describe the parameter $name"; exit 1; }
done
echo "lv2info loads $uri with its stereo ports and eleven parameters"
