# Cross-compiling for 64-bit Windows with Debian's mingw-w64, the compilers
# with POSIX threads (std::thread and std::mutex need them). Programs are
# linked statically, so an .exe needs no DLL beside it, and run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The third-party libraries scripts/build-windows built are found beside
# mingw's own; the environment carries their place into every try-compile.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 $ENV{PIXAMP_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(PIXAMP_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PIXAMP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PIXAMP_WINE})
endif()
