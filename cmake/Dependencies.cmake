# Where JUCE, the system libraries Debian's JUCE relies on, and the test tools come from.

# Debian's juce-modules-source by default; a JUCE source tree (for example JUCE 8) when the user names one.
set(MOONSIFT_JUCE_DIR "" CACHE PATH "A JUCE source tree to build against instead of the installed JUCE package")
if(MOONSIFT_JUCE_DIR)
    add_subdirectory("${MOONSIFT_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
else()
    find_package(JUCE CONFIG REQUIRED)
endif()

find_package(PkgConfig REQUIRED)

# Debian's JUCE decodes pictures with the system's zlib, libpng and libjpeg instead of bundled copies.
pkg_check_modules(MOONSIFT_IMAGE_LIBS REQUIRED IMPORTED_TARGET zlib libpng libjpeg)
# ...and reads FLAC and Ogg Vorbis with the system's libraries: only the tools that read audio files link them
# (they are not built when cross-compiling).
if(NOT CMAKE_CROSSCOMPILING)
    pkg_check_modules(MOONSIFT_AUDIO_FILE_LIBS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
endif()

if(MOONSIFT_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(MOONSIFT_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
