# Included after each project() of a mingw-w64 cross build (see mingw-w64-x86_64.cmake).
set(CMAKE_FIND_LIBRARY_SUFFIXES ".a")
