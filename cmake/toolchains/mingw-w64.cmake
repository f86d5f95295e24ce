# What both mingw-w64 toolchain files share; each sets TEVRIN_MINGW_TRIPLET
# and CMAKE_SYSTEM_PROCESSOR first.
#
# The -posix compilers: the default -win32 ones have no std::thread in GCC 12.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${TEVRIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TEVRIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TEVRIN_MINGW_TRIPLET}-windres)

# Headers and libraries from the target's own root only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TEVRIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The W functions, Windows 7's API, and no DLL to ship beside a program: the
# C and C++ runtimes and winpthreads are linked in. -municode (a wmain or
# wWinMain entry) belongs to the programs that have such an entry; the
# tests keep GoogleTest's main.
set(CMAKE_C_FLAGS_INIT "-DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0601")
set(CMAKE_CXX_FLAGS_INIT "-DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0601")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
