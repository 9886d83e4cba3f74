# Cross-compiles for 64-bit Windows with Debian's mingw-w64. The posix-threads variant is the one whose
# libstdc++ has std::thread and std::mutex, which JUCE relies on.
#
# MOONSIFT_WINDOWS_DEPS_PREFIX names the folder holding the cross-built static libpng and libjpeg
# (tools/windows/build-deps.sh makes it); zlib comes from Debian's libz-mingw-w64-dev.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(moonsift_mingw_triple x86_64-w64-mingw32)
set(moonsift_mingw_sysroot "/usr/${moonsift_mingw_triple}")

set(CMAKE_C_COMPILER "${moonsift_mingw_triple}-gcc-posix")
set(CMAKE_CXX_COMPILER "${moonsift_mingw_triple}-g++-posix")
set(CMAKE_RC_COMPILER "${moonsift_mingw_triple}-windres")

# try_compile projects read this file again: hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MOONSIFT_WINDOWS_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH "${moonsift_mingw_sysroot}")
if(MOONSIFT_WINDOWS_DEPS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${MOONSIFT_WINDOWS_DEPS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# JUCE's package is sources and CMake scripts, the same for every target: the build machine's copy
# serves. Debian keeps it in the build machine's multiarch folder, which a cross build does not search.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                OUTPUT_VARIABLE moonsift_build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(moonsift_build_multiarch)
    list(APPEND CMAKE_PREFIX_PATH "/usr/lib/${moonsift_build_multiarch}/cmake")
endif()

# pkg-config must describe the Windows libraries, never the build machine's own.
set(moonsift_windows_pkgconfig_dirs "${moonsift_mingw_sysroot}/lib/pkgconfig")
if(MOONSIFT_WINDOWS_DEPS_PREFIX)
    list(PREPEND moonsift_windows_pkgconfig_dirs "${MOONSIFT_WINDOWS_DEPS_PREFIX}/lib/pkgconfig")
endif()
string(REPLACE ";" ":" moonsift_windows_pkgconfig_path "${moonsift_windows_pkgconfig_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${moonsift_windows_pkgconfig_path}")
unset(ENV{PKG_CONFIG_PATH})

# The module must stand alone beside Windows' own DLLs: prefer static archives over import libraries
# (libz.a over libz.dll.a) wherever a library is looked up. The platform files reset the suffixes
# when project() runs, so this is applied right after it.
set(CMAKE_PROJECT_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-static-libraries.cmake")
