#!/bin/sh
# Regenerates every picture in assets/ (see README.md). Installs the Debian packages it needs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
packages="povray python3 python3-numpy python3-pil fonts-lato fonts-linuxlibertine"
missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $package"
done
if [ -n "$missing" ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
exec /usr/bin/python3 "$here/generate.py" "$@"
