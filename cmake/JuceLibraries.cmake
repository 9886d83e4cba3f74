# JUCE's modules are most of the compile. Each set of modules is compiled once, into a static library,
# and every executable that needs it links that library instead of compiling its own copy.

set(MOONSIFT_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)

# Consumers of a module library need the modules' headers and the flags that say which modules exist,
# without the module sources themselves (those would be compiled a second time).
function(moonsift_export_modules target)
    target_include_directories(${target} PUBLIC "${JUCE_MODULES_DIR}")
    foreach(module IN LISTS ARGN)
        target_compile_definitions(${target} PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()
    target_compile_definitions(${target} PUBLIC JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 ${MOONSIFT_JUCE_DEFINITIONS})
endfunction()

# The modules a plug-in host needs (the render tool and the host tests), with VST3 and LV2 hosting on.
set(MOONSIFT_HOST_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_formats juce_audio_processors juce_audio_devices juce_audio_utils)

function(moonsift_add_host_library)
    if(TARGET moonsift_host)
        return()
    endif()
    add_library(moonsift_host STATIC)
    set_target_properties(moonsift_host PROPERTIES POSITION_INDEPENDENT_CODE ON)
    foreach(module IN LISTS MOONSIFT_HOST_MODULES)
        target_link_libraries(moonsift_host PRIVATE juce::${module})
    endforeach()
    moonsift_export_modules(moonsift_host ${MOONSIFT_HOST_MODULES})
    target_compile_definitions(moonsift_host PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1)
    target_link_libraries(moonsift_host
        PUBLIC PkgConfig::MOONSIFT_IMAGE_LIBS PkgConfig::MOONSIFT_AUDIO_FILE_LIBS
               juce::juce_recommended_config_flags)
endfunction()
