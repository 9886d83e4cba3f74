#!/usr/bin/env bash
# Writes OUT_DIR/SHA256SUMS for the named files of OUT_DIR, in the form `sha256sum -c` reads.
# Usage: tools/release/write-checksums.sh OUT_DIR FILE...
set -euo pipefail

if (($# < 2)); then
    echo "usage: $0 OUT_DIR FILE..." >&2
    exit 2
fi
cd "$1"
shift
sha256sum -- "$@" >SHA256SUMS
