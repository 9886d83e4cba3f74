# What tools/release.sh packages, and who it says made it: written into the build folder as shell
# assignments, so the packages carry the same identity and version as the plug-ins and no script keeps a
# copy of them. Only a native Linux build with the tools has everything a Linux release holds.

if(CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT TARGET moonsift-render)
    return()
endif()

get_target_property(moonsift_release_vst3 Moonsift_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(moonsift_release_lv2 Moonsift_LV2 JUCE_PLUGIN_ARTEFACT_FILE)

file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/release/identity.sh" CONTENT
"MOONSIFT_PRODUCT_NAME='${MOONSIFT_PRODUCT_NAME}'
MOONSIFT_VENDOR='${MOONSIFT_VENDOR}'
MOONSIFT_VERSION='${MOONSIFT_VERSION}'
MOONSIFT_DESCRIPTION='${MOONSIFT_DESCRIPTION}'
MOONSIFT_WEBSITE='${MOONSIFT_WEBSITE}'
MOONSIFT_LV2_URI='${MOONSIFT_LV2_URI}'
MOONSIFT_CONTACT_EMAIL='${MOONSIFT_CONTACT_EMAIL}'
MOONSIFT_VST3_BUNDLE='${moonsift_release_vst3}'
MOONSIFT_LV2_BUNDLE='${moonsift_release_lv2}'
MOONSIFT_STANDALONE='$<TARGET_FILE:Moonsift_Standalone>'
MOONSIFT_RENDER='$<TARGET_FILE:moonsift-render>'
")
