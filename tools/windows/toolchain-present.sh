#!/usr/bin/env bash
# Exits 0 when the Windows module can be cross-built and checked here: mingw-w64 (posix threads) and wine64.
command -v x86_64-w64-mingw32-g++-posix >/dev/null &&
    { command -v wine64 >/dev/null || test -x /usr/lib/wine/wine64; } &&
    test -f /usr/x86_64-w64-mingw32/lib/libz.a
