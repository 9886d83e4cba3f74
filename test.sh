#!/usr/bin/env bash
# Installs what is needed, builds the plug-ins and the tests, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-dependencies.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs" --target moonsift_checks

ctest --test-dir build --output-on-failure --parallel "$jobs"
