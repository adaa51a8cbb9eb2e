# Cross-compiling for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64).
#   cmake -S <source> -B <build> -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# MINGW_TRIPLET picks another compiler family; MINGW_THREADS=posix picks the compilers built
# with the POSIX thread model (x86_64-w64-mingw32-g++-posix), which std::thread needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET "x86_64-w64-mingw32" CACHE STRING "MinGW-w64 target triplet")
set(MINGW_THREADS "" CACHE STRING "Thread model suffix of the compilers: empty, posix or win32")
if(MINGW_THREADS)
    set(_mingw_suffix "-${MINGW_THREADS}")
else()
    set(_mingw_suffix "")
endif()

set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc${_mingw_suffix})
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++${_mingw_suffix})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# Libraries and headers from the MinGW sysroot only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
