# Cross-compiles for 64-bit Windows (x64) with Debian's mingw-w64 toolchain.
set(TAVRIN_MINGW_TRIPLE x86_64-w64-mingw32)
# The same facts as in mingw-i686.cmake, for x64.
set(TAVRIN_ARCH x64)
set(TAVRIN_PACKAGE_ARCH win64)
set(TAVRIN_PE_FORMAT pei-x86-64)
set(TAVRIN_DLLTOOL_MACHINE i386:x86-64)
set(TAVRIN_MSVC_TARGET x86_64-pc-windows-msvc)
set(TAVRIN_FIND_EXPORT FindComDevice)
set(TAVRIN_INIT_EXPORT Init)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
