# The Windows release is made from what the cross build knows: the installer's NSIS script and the list
# of names and paths tools/release/windows.sh and tools/release/check-windows.sh read are written here
# from the identity values and the module's own artefact path, so no release file repeats them by hand.

set(MOONSIFT_WINDOWS_RELEASE_NAME "${MOONSIFT_PRODUCT_NAME}-${MOONSIFT_VERSION}-Windows-x64")
set(MOONSIFT_WINDOWS_INSTALLER "${MOONSIFT_WINDOWS_RELEASE_NAME}-Setup.exe")
set(MOONSIFT_WINDOWS_ZIP "${MOONSIFT_WINDOWS_RELEASE_NAME}.zip")
set(MOONSIFT_LICENSE_FILE "${PROJECT_SOURCE_DIR}/LICENSE")
# JUCE gives the bundle's path as a generator expression (it depends on the configuration), so the
# configured files are generated once more to resolve it.
get_target_property(MOONSIFT_WINDOWS_BUNDLE Moonsift_VST3 JUCE_PLUGIN_ARTEFACT_FILE)

set(moonsift_release_dir "${CMAKE_BINARY_DIR}/release")
foreach(template IN ITEMS Installer.nsi windows-release.txt)
    configure_file("${CMAKE_CURRENT_LIST_DIR}/windows/${template}.in"
                   "${CMAKE_CURRENT_BINARY_DIR}/${template}.configured" @ONLY)
    file(GENERATE OUTPUT "${moonsift_release_dir}/${template}"
         INPUT "${CMAKE_CURRENT_BINARY_DIR}/${template}.configured")
endforeach()
