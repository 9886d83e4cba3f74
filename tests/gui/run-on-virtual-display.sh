#!/usr/bin/env bash
# Runs a program on a private virtual X display that ends with it.
# Usage: run-on-virtual-display.sh program [argument...]
set -euo pipefail

for tool in Xvfb xdotool import; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed: tools/install-dependencies.sh installs it" >&2
        exit 77
    fi
done

workdir=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT

# JUCE connects programs without a DISPLAY to :0, so a server there would be found, and then lost, by
# every headless test running alongside: the display number starts well above it. The server reports
# through the pipe once it accepts clients. Without -nolisten tcp it can stop answering on machines that
# have no network set up for it.
mkfifo "$workdir/ready"
display_number=""
for candidate in $(seq 99 199); do
    [[ -e "/tmp/.X$candidate-lock" || -e "/tmp/.X11-unix/X$candidate" ]] && continue
    Xvfb ":$candidate" -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$workdir/ready" 2>"$workdir/xvfb.log" &
    xvfb_pid=$!
    if read -r -t 20 display_number <"$workdir/ready"; then
        break
    fi
    # Another server took the number first, or this one did not come up: try the next.
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    display_number=""
done
if [[ -z "$display_number" ]]; then
    echo "the virtual display did not start:" >&2
    cat "$workdir/xvfb.log" >&2
    exit 1
fi

DISPLAY=":$display_number" "$@"
