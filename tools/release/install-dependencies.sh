#!/usr/bin/env bash
# Installs, on top of the build's and the Windows module's packages, what making and checking a release
# needs: help2man for the renderer's manual page, dpkg-dev for dpkg-shlibdeps, lintian, NSIS for the
# Windows installer, and man-db and file, with which the checks read the manual pages and the binaries.
# Usage: tools/release/install-dependencies.sh [extra-package...]
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/windows/install-dependencies.sh help2man dpkg-dev lintian nsis man-db file "$@"
