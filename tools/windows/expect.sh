# shellcheck shell=bash
# Sourced by the wine checks: each check prints one line, ok or FAIL, and the failures are counted so
# that one run reports every broken check instead of stopping at the first.
failures=0
expect() {
    local what=$1
    shift
    if "$@"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        failures=$((failures + 1))
    fi
}
