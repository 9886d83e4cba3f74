# Where JUCE, the system libraries Debian's JUCE relies on, and the test tools come from.

# Debian's juce-modules-source by default; a JUCE source tree (for example JUCE 8) when the user names one.
set(MOONSIFT_JUCE_DIR "" CACHE PATH "A JUCE source tree to build against instead of the installed JUCE package")
if(MOONSIFT_JUCE_DIR)
    add_subdirectory("${MOONSIFT_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
else()
    find_package(JUCE CONFIG REQUIRED)
endif()

find_package(PkgConfig REQUIRED)

# xsimd, the signal stages' vector lane type: headers only, the same for every target. Its package names
# /usr/include as the include folder, which a cross compiler must never search, so the build reaches the
# headers through a folder of its own that holds nothing else.
find_path(MOONSIFT_XSIMD_INCLUDE_DIR xsimd/xsimd.hpp REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(moonsift_xsimd_headers "${CMAKE_BINARY_DIR}/xsimd-headers")
file(MAKE_DIRECTORY "${moonsift_xsimd_headers}")
file(CREATE_LINK "${MOONSIFT_XSIMD_INCLUDE_DIR}/xsimd" "${moonsift_xsimd_headers}/xsimd" SYMBOLIC)
add_library(moonsift_xsimd INTERFACE)
target_include_directories(moonsift_xsimd SYSTEM INTERFACE "${moonsift_xsimd_headers}")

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
