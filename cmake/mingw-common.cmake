# The part of the mingw-w64 toolchain files that does not depend on the
# architecture. The win32 thread model keeps winpthread out of the DLL's
# imports.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${TAVRIN_ARCH})
set(CMAKE_C_COMPILER ${TAVRIN_MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${TAVRIN_MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${TAVRIN_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TAVRIN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# BOTH, so that a kit installed anywhere is found through CMAKE_PREFIX_PATH.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
