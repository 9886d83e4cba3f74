# The LV2 description the build installs tells hosts which parameters move in whole steps and which are
# switches (see CorrectLv2Description.cmake). The lists name parameter IDs from src/plugin/Parameters.h;
# the LV2 description test holds them to that table.

if(NOT TARGET Moonsift_LV2)
    return()
endif()

set(MOONSIFT_LV2_INTEGER_PARAMETERS pitchLeft pitchRight presets)
set(MOONSIFT_LV2_TOGGLE_PARAMETERS bypass showKnobs)

# A list in a command's argument would be split into arguments: the script takes commas.
string(REPLACE ";" "," moonsift_lv2_integers "${MOONSIFT_LV2_INTEGER_PARAMETERS}")
string(REPLACE ";" "," moonsift_lv2_toggles "${MOONSIFT_LV2_TOGGLE_PARAMETERS}")
get_target_property(moonsift_lv2_bundle Moonsift_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
# POST_BUILD steps run in the order they are added: this one follows JUCE's helper, which writes the
# description afresh each time the plug-in is linked.
add_custom_command(TARGET Moonsift_LV2 POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
            "-DTTL=${moonsift_lv2_bundle}/dsp.ttl"
            "-DINTEGERS=${moonsift_lv2_integers}"
            "-DTOGGLES=${moonsift_lv2_toggles}"
            -P "${PROJECT_SOURCE_DIR}/cmake/CorrectLv2Description.cmake"
    VERBATIM)
