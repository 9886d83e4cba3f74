#!/usr/bin/env bash
# Installs, on top of the native build's packages, what the Windows module's cross build and its check
# under wine need: Debian's mingw-w64 (the posix-threads variant, whose libstdc++ has std::thread),
# its zlib, and wine. libpng and libjpeg-turbo are built from Debian's source packages by
# tools/windows/build-deps.sh, which needs dpkg-dev for `apt-get source`. The Windows release takes NSIS
# for its installer and zip and unzip for its archive and the archive's check.
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/install-dependencies.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev nsis zip unzip "$@"
