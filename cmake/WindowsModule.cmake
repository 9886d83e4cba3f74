# What the Windows VST3 module needs beyond the common plug-in build: a DLL that depends on nothing but
# Windows' own DLLs, the version resource hosts and Explorer read, and the image libraries' snags.

# The module must load on a machine without MinGW's runtime DLLs (libstdc++-6.dll, libgcc_s_seh-1.dll,
# libwinpthread-1.dll): link them in. A VST3 is a MODULE library, so the flags go on the module itself.
# Release modules leave out the debugging sections that MinGW's static runtime carries.
target_link_options(Moonsift_VST3 PRIVATE -static-libgcc -static-libstdc++ -static $<$<CONFIG:Release,MinSizeRel>:-s>)
# A plug-in belongs to a windowed program: mark it for the GUI subsystem, as Windows' own compilers do.
target_link_options(Moonsift_VST3 PRIVATE -Wl,--subsystem,windows)

# JUCE's CMake gives the version resource to applications only; the module carries its own.
configure_file("${CMAKE_CURRENT_LIST_DIR}/windows/VersionInfo.rc.in"
               "${CMAKE_CURRENT_BINARY_DIR}/MoonsiftVersionInfo.rc" @ONLY)
get_target_property(moonsift_vst3_sources Moonsift_VST3 SOURCES)
list(FILTER moonsift_vst3_sources INCLUDE REGEX "\\.rc$")
if(moonsift_vst3_sources)
    message(FATAL_ERROR "JUCE already adds a resource script to the VST3 (${moonsift_vst3_sources}): "
                        "drop the one in cmake/WindowsModule.cmake")
endif()
target_sources(Moonsift_VST3 PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/MoonsiftVersionInfo.rc")

if(MINGW)
    # libjpeg's `boolean` against the one from the Windows headers inside JUCE's JPEG namespace.
    target_include_directories(Moonsift BEFORE PRIVATE "${CMAKE_CURRENT_LIST_DIR}/windows/include")
endif()

include(WindowsInstaller)
