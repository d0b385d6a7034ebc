# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (POSIX threads), linking the C and
# C++ runtimes statically so that what it makes needs only Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QN_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QN_MINGW}-windres)

# QN_WINDOWS_DEPS: the libraries built for this toolchain by scripts/windows/deps.
set(CMAKE_FIND_ROOT_PATH /usr/${QN_MINGW} ${QN_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The framework's package (and its Linux juceaide) is the host's own.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run through Wine.
find_program(QN_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QN_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QN_WINE64})
endif()

# pkg-config finds the libraries built for this toolchain, and none of the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${QN_WINDOWS_DEPS}/lib/pkgconfig:/usr/${QN_MINGW}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QN_WINDOWS_DEPS)
