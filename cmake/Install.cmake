# `cmake --install` puts the plug-ins where Linux hosts look for them: ~/.vst3 and ~/.lv2 for the user
# (the default), or the system folders under a prefix given with --prefix.

set(MOONSIFT_INSTALL_FOR_USER ON CACHE BOOL "Install into the user's plug-in folders rather than under the prefix")
if(MOONSIFT_INSTALL_FOR_USER AND DEFINED ENV{HOME})
    set(moonsift_vst3_dir "$ENV{HOME}/.vst3")
    set(moonsift_lv2_dir "$ENV{HOME}/.lv2")
else()
    set(moonsift_vst3_dir "lib/vst3")
    set(moonsift_lv2_dir "lib/lv2")
endif()

foreach(format IN ITEMS VST3 LV2)
    if(TARGET Moonsift_${format})
        get_target_property(artefact Moonsift_${format} JUCE_PLUGIN_ARTEFACT_FILE)
        if(format STREQUAL "VST3")
            set(destination "${moonsift_vst3_dir}")
        else()
            set(destination "${moonsift_lv2_dir}")
        endif()
        install(DIRECTORY "${artefact}" DESTINATION "${destination}" USE_SOURCE_PERMISSIONS)
    endif()
endforeach()
