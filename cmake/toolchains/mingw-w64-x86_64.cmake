# Cross-compiles flox for 64-bit Windows on a Debian machine with mingw-w64 (the posix
# thread model, whose C++ library has std::thread and friends).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FLOX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FLOX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FLOX_MINGW_PREFIX}-g++-posix)
set(CMAKE_ASM_COMPILER ${FLOX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_RC_COMPILER ${FLOX_MINGW_PREFIX}-windres)

# Libraries and headers come from the mingw sysroot only; programs (the host generator,
# windres) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${FLOX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A statically linked program: a Windows machine has no mingw runtime DLLs, and a program
# that lacks them fails to start without a message.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
