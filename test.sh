#!/usr/bin/env bash
# Installs what is needed, builds the plug-ins and the tests, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

# --windows: also install the cross toolchain and wine, so the Windows module is built and checked.
windows_check=OFF
if [[ ${1:-} == --windows ]]; then
    tools/windows/install-dependencies.sh
else
    tools/install-dependencies.sh
fi
if tools/windows/toolchain-present.sh; then
    windows_check=ON
else
    echo "Skipping the Windows module check: mingw-w64 or wine64 is not installed (./test.sh --windows installs them)."
fi

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOONSIFT_WINDOWS_CHECK=$windows_check
cmake --build build --parallel "$jobs" --target moonsift_checks

# The real-host suite (tests/hosts) skips a host that is missing only when run by hand: here the hosts were
# installed above, so a missing one fails.
MOONSIFT_REAL_HOSTS_REQUIRED=1 ctest --test-dir build --output-on-failure --parallel "$jobs"
# Sanitizers, fuzzers and the stress test under ThreadSanitizer, each in a build folder of its own.
tools/reliability.sh
if [[ $windows_check == OFF ]]; then
    echo "The Windows module check was skipped: ./test.sh --windows installs what it needs and runs it."
fi
