# Cross build for 64-bit Windows with Debian's mingw-w64 compilers. The posix-thread
# flavour is used because it provides std::thread, std::mutex and friends.
#
#   cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=<cross-built Qt prefix> ...
#
# Every CMAKE_PREFIX_PATH entry (from -D or the environment) also becomes a find root,
# so a cross-built Qt outside the mingw root is found while nothing of the build
# machine's /usr leaks into the link.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRESSEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRESSEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRESSEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TRESSEL_MINGW_TRIPLE}-windres)

# Appended, not overwritten: a root given with -DCMAKE_FIND_ROOT_PATH stays first.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TRESSEL_MINGW_TRIPLE})
set(_tressel_prefixes ${CMAKE_PREFIX_PATH})
if(DEFINED ENV{CMAKE_PREFIX_PATH})
  string(REPLACE ":" ";" _tressel_env_prefixes "$ENV{CMAKE_PREFIX_PATH}")
  list(APPEND _tressel_prefixes ${_tressel_env_prefixes})
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${_tressel_prefixes})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
unset(_tressel_prefixes)
unset(_tressel_env_prefixes)

# Programs (moc, uic, rcc, python, ...) run on the build machine; everything that
# is linked into the Windows program comes from the cross roots only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link libgcc, libstdc++ and winpthread statically into every executable and DLL,
# so a Windows folder needs no mingw runtime DLLs beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests and try_run() start the Windows executables with wine64 in a prefix inside
# the build folder, never ~/.wine. The cache entry fixes the prefix at the first
# configure, so try_compile() projects (which read this file again with their own
# binary folder) reuse it instead of making a throwaway prefix each.
if(NOT DEFINED TRESSEL_WINEPREFIX)
  set(TRESSEL_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH
      "Wine prefix in which tests of the Windows build run")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRESSEL_WINEPREFIX)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;--prefix=${TRESSEL_WINEPREFIX}")
