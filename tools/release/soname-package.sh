#!/usr/bin/env bash
# Prints the Debian package that holds the library the dynamic linker loads for SONAME on this machine
# (the x86-64 one, not another multiarch copy such as an i386 libc).
# Usage: tools/release/soname-package.sh SONAME
set -euo pipefail

if (($# != 1)); then
    echo "usage: $0 SONAME" >&2
    exit 2
fi
path=$(ldconfig -p | awk -v name="$1" '$1 == name && /x86-64/ && !found { print $NF; found = 1 }')
if [[ -z $path ]]; then
    echo "no $1 for this machine's architecture" >&2
    exit 1
fi
# A merged /usr registers a library under /lib or /usr/lib; either is the one the linker reads.
for candidate in "$path" "/usr${path#/usr}" "${path#/usr}" "$(realpath "$path")"; do
    if package=$(dpkg-query -S "$candidate" 2>/dev/null); then
        echo "${package%%:*}"
        exit 0
    fi
done
echo "no package holds $path" >&2
exit 1
