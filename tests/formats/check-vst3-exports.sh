#!/usr/bin/env bash
# A Linux VST3 host looks for exactly these entry points in the module.
set -euo pipefail
module=$(find "$1/Contents/x86_64-linux" -name '*.so' | head -n 1)
exports=$(nm -D --defined-only "$module" | awk '{print $3}')
for symbol in GetPluginFactory ModuleEntry ModuleExit; do
    if ! grep -qx "$symbol" <<<"$exports"; then
        echo "$module does not export $symbol"
        exit 1
    fi
done
echo "$module exports GetPluginFactory, ModuleEntry and ModuleExit"
