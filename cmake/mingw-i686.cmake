# Cross-compiles for 32-bit Windows (x86) with Debian's mingw-w64 toolchain.
set(TAVRIN_MINGW_TRIPLE i686-w64-mingw32)
# What the build says about the architecture, in one place: the name used in
# packages and messages, the PE format objdump reports, llvm-dlltool's
# machine, the MSVC-ABI target of the kit test, and the stdcall decoration
# the .def file needs (x86 only; x64 has a single calling convention).
set(TAVRIN_ARCH x86)
set(TAVRIN_PACKAGE_ARCH win32)
set(TAVRIN_PE_FORMAT pei-i386)
set(TAVRIN_DLLTOOL_MACHINE i386)
set(TAVRIN_MSVC_TARGET i686-pc-windows-msvc)
set(TAVRIN_FIND_EXPORT FindComDevice@8)
set(TAVRIN_INIT_EXPORT Init@0)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
