# Included a second time as CMAKE_USER_MAKE_RULES_OVERRIDE, after CMake's
# rules for MinGW, which prefer import libraries (.dll.a): the build links
# static archives only, so that zlib and the system libraries never bring a
# DLL along.
if(DEFINED CMAKE_C_COMPILER_ID OR DEFINED CMAKE_CXX_COMPILER_ID)
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  return()
endif()

# Cross build for Windows x86-64 with Debian's MinGW-w64 (posix thread model).
#
#   cmake -S shell -B build/windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=$PWD/shell/cmake/mingw-w64.cmake \
#     -DORVANE_WINDOWS_DEPS=<prefix filled by tools/windows/build-deps.sh>
#
# Libraries, headers, CMake packages and pkg-config files come only from the
# deps prefix and the MinGW sysroot; programs (windres, code generators) come
# from the host.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVANE_MINGW_TRIPLET}-windres)

get_filename_component(ORVANE_REPO_ROOT "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(ORVANE_WINDOWS_DEPS "${ORVANE_REPO_ROOT}/build/windows/deps"
    CACHE PATH "Prefix holding the Windows builds of the shell's libraries")
# try_compile projects see the toolchain file again: hand them the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVANE_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH "${ORVANE_WINDOWS_DEPS}" /usr/${ORVANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_PREFIX_PATH "${ORVANE_WINDOWS_DEPS}")

# pkg-config reads the prefix's .pc files and nothing of the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${ORVANE_WINDOWS_DEPS}/lib/pkgconfig:${ORVANE_WINDOWS_DEPS}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH OFF)

# One self-contained executable: no GCC runtime or winpthread DLLs to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_FILE}")

# Test programs and try_run run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${ORVANE_REPO_ROOT}/tools/windows/wine-run.sh")
