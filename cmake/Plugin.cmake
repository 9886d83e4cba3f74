# The plug-in: one shared-code library (our sources and the JUCE modules, compiled once) that the
# format targets, the tests and the benchmarks all link.

juce_add_plugin(Moonsift
    PRODUCT_NAME "${MOONSIFT_PRODUCT_NAME}"
    COMPANY_NAME "${MOONSIFT_VENDOR}"
    COMPANY_WEBSITE "${MOONSIFT_WEBSITE}"
    COMPANY_EMAIL ""
    VERSION "${MOONSIFT_VERSION}"
    BUNDLE_ID "${MOONSIFT_BUNDLE_ID}"
    PLUGIN_MANUFACTURER_CODE "${MOONSIFT_MANUFACTURER_CODE}"
    PLUGIN_CODE "${MOONSIFT_PLUGIN_CODE}"
    FORMATS ${MOONSIFT_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES "${MOONSIFT_VST3_CATEGORY}"
    AU_MAIN_TYPE kAudioUnitType_Effect
    AU_EXPORT_PREFIX "${MOONSIFT_AU_EXPORT_PREFIX}"
    AU_SANDBOX_SAFE TRUE
    HARDENED_RUNTIME_ENABLED TRUE
    LV2URI "${MOONSIFT_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE
    DESCRIPTION "${MOONSIFT_DESCRIPTION}")

file(GLOB_RECURSE moonsift_sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/*.cpp" "${PROJECT_SOURCE_DIR}/src/*.h")
# The LV2 entry points belong to the LV2 plug-in alone (below).
list(FILTER moonsift_sources EXCLUDE REGEX "/src/plugin/lv2/")
target_sources(Moonsift PRIVATE ${moonsift_sources})
target_include_directories(Moonsift PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(Moonsift PUBLIC moonsift_xsimd)
# The AVX2 builds of the vector kernels (src/dsp/VectorArch.h picks them at prepare when the processor
# runs AVX2). No fused multiply-add: both builds then round every lane alike.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    file(GLOB_RECURSE moonsift_avx2_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/*Avx2.cpp")
    set_source_files_properties(${moonsift_avx2_sources} PROPERTIES COMPILE_OPTIONS "-mavx2")
endif()

set(moonsift_plugin_modules
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_formats juce_audio_processors juce_audio_devices juce_audio_utils juce_dsp)
foreach(module IN LISTS moonsift_plugin_modules)
    target_link_libraries(Moonsift PRIVATE juce::${module})
endforeach()
target_include_directories(Moonsift PUBLIC "${JUCE_MODULES_DIR}")

target_compile_definitions(Moonsift PUBLIC
    ${MOONSIFT_JUCE_DEFINITIONS}
    # The plug-in reads no audio files: leave out the codecs that would tie it to more system libraries.
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    # Debian's JUCE ignores LV2URI and would fall back to the bare product name, a relative URI.
    JucePlugin_LV2URI="${MOONSIFT_LV2_URI}"
    MOONSIFT_WEBSITE="${MOONSIFT_WEBSITE}"
    MOONSIFT_ANIMATED_BACKGROUND=$<BOOL:${MOONSIFT_ANIMATED_BACKGROUND}>)

target_link_libraries(Moonsift
    PUBLIC PkgConfig::MOONSIFT_IMAGE_LIBS
           juce::juce_recommended_config_flags
           juce::juce_recommended_warning_flags)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    # GCC 12 misreads JUCE's listener-list iterators as dangling pointers.
    target_compile_options(Moonsift PUBLIC -Wno-dangling-pointer)
endif()
set_target_properties(Moonsift PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_link_libraries(Moonsift PUBLIC MoonsiftAssets)

if(WIN32)
    include(WindowsModule)
endif()

# Our own lv2_descriptor and lv2ui_descriptor stand in front of the framework's, whose names are changed
# where its LV2 client is compiled, to hand it host options it can read (src/plugin/lv2/HostOptions.h).
if(TARGET Moonsift_LV2)
    file(GLOB moonsift_lv2_entry_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/plugin/lv2/*.cpp")
    target_sources(Moonsift_LV2 PRIVATE ${moonsift_lv2_entry_sources})
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
        PROPERTIES COMPILE_DEFINITIONS
            "lv2_descriptor=moonsift_framework_lv2_descriptor;lv2ui_descriptor=moonsift_framework_lv2ui_descriptor")
endif()

# A sanitized plug-in takes the sanitizers' runtime from the sanitized host that loads it (the host tests,
# the render tool, JUCE's LV2 description writer), so its library may leave those symbols undefined.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*address" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    foreach(format IN ITEMS VST3 LV2)
        if(TARGET Moonsift_${format})
            target_link_options(Moonsift_${format} PRIVATE "-Wl,-z,undefs")
        endif()
    endforeach()
endif()
