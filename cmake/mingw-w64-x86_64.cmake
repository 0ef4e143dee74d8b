# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads).
# The program and the test programs link libstdc++, libgcc and winpthread
# statically, so they import nothing but DLLs that every Windows has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ck_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ck_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ck_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${ck_mingw_triple}-windres)
set(CMAKE_AR ${ck_mingw_triple}-gcc-ar-posix CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${ck_mingw_triple}-gcc-ranlib-posix CACHE FILEPATH "ranlib")

set(CMAKE_FIND_ROOT_PATH /usr/${ck_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
