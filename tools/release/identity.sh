# shellcheck shell=bash
# Sourced by the release scripts: reads the identity and the built files' paths that CMake wrote into
# the build folder (cmake/Release.cmake), and fills a template's @NAME@ fields from them.
# Usage: source identity.sh BUILD_DIR

moonsift_identity_file="$1/release/identity.sh"
if [[ ! -f $moonsift_identity_file ]]; then
    echo "no $moonsift_identity_file: configure $1 as a native Linux build with the tools first" >&2
    exit 1
fi
# shellcheck source=/dev/null
source "$moonsift_identity_file"

# The release's date: the last commit's, so a release made again from the same sources says the same.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$(dirname "${BASH_SOURCE[0]}")" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

fill_template() {
    sed -e "s|@PRODUCT_NAME@|$MOONSIFT_PRODUCT_NAME|g" \
        -e "s|@VENDOR@|$MOONSIFT_VENDOR|g" \
        -e "s|@VERSION@|$MOONSIFT_VERSION|g" \
        -e "s|@DESCRIPTION@|$MOONSIFT_DESCRIPTION|g" \
        -e "s|@WEBSITE@|$MOONSIFT_WEBSITE|g" \
        -e "s|@LV2_URI@|$MOONSIFT_LV2_URI|g" \
        -e "s|@CONTACT_EMAIL@|$MOONSIFT_CONTACT_EMAIL|g" \
        -e "s|@YEAR@|$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y)|g" \
        "$1"
}
