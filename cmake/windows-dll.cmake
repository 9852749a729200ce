# Tavrin.dll for Windows, one file with no runtime DLL beside it, and the kit
# a program needs to use it. The architecture (x86 or x64) and what depends
# on it come from the toolchain file.
enable_language(C RC)
include(GNUInstallDirs)

# Nothing of the checkout's or the build's location goes into a binary
# (__FILE__, assertion texts), so that a release built from another folder
# is byte for byte the same. The time stamps the linker writes come from
# SOURCE_DATE_EPOCH, which scripts/release.sh sets to the commit's time.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
  -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)

if(NOT TAVRIN_ARCH)
  message(FATAL_ERROR "configure with cmake/mingw-i686.cmake or cmake/mingw-x86_64.cmake")
endif()

set(TAVRIN_DEF ${CMAKE_CURRENT_BINARY_DIR}/Tavrin.def)
configure_file(lifecycle/Tavrin.def.in ${TAVRIN_DEF} @ONLY)
set(TAVRIN_RC_FILETYPE VFT_DLL)
# Both DLLs share one name: once copied out of bin/, the description is what
# tells them apart in Explorer.
math(EXPR TAVRIN_DLL_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
set(TAVRIN_RC_DESCRIPTION
  "Tavrin: finds the COM port of a modem-type device (${TAVRIN_DLL_BITS}-bit)")
set(TAVRIN_RC_NAME Tavrin)
set(TAVRIN_RC_FILENAME Tavrin.dll)
configure_file(lifecycle/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/version.rc @ONLY)

add_library(Tavrin SHARED ${TAVRIN_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/version.rc ${TAVRIN_DEF})
# The version resource names the build: rebuilt when the commit changes.
add_dependencies(Tavrin tavrin_build_id)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/version.rc PROPERTIES
  OBJECT_DEPENDS ${TAVRIN_BUILD_ID_DIR}/tavrin_build.h)
set_target_properties(Tavrin PROPERTIES
  PREFIX "" OUTPUT_NAME Tavrin
  # The linker's own import library is not shipped: the kit's come from the
  # .def file below. Keep it out of their way.
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/linker-implib)
target_include_directories(Tavrin PRIVATE ${PROJECT_SOURCE_DIR} ${TAVRIN_INCLUDE_DIR}
  ${TAVRIN_BUILD_ID_DIR})
# Windows XP's API and nothing newer.
target_compile_definitions(Tavrin PRIVATE _WIN32_WINNT=0x0501 WINVER=0x0501)
target_compile_options(Tavrin PRIVATE ${TAVRIN_WARNINGS} -fno-exceptions -fno-rtti)
# --kill-at drops the @N decoration from exported names; the .def file alone
# decides what is exported.
target_link_options(Tavrin PRIVATE -static-libgcc -static-libstdc++ -Wl,--kill-at -s)
# The toolchain's crtbegin.o registers the DLL's unwind tables, and on x86
# looks for a libgcc_s_dw2-1.dll in the process to do it with, pinning that
# DLL with LoadLibraryA under the loader lock. The library throws no
# exceptions and unwinds nothing, so it links the DLL start file alone.
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=dllcrt2.o
  OUTPUT_VARIABLE TAVRIN_DLL_START_FILE OUTPUT_STRIP_TRAILING_WHITESPACE)
target_link_options(Tavrin PRIVATE -nostartfiles ${TAVRIN_DLL_START_FILE})
target_link_libraries(Tavrin PRIVATE user32)

# Import libraries: the symbols that callers' compilers emit (stdcall-
# decorated on x86), importing the undecorated names. GNU dlltool's archive
# suits mingw-w64's linker; llvm-dlltool writes the short import format that
# Microsoft's linker takes (GNU dlltool's objects fail its /SAFESEH check).
find_program(TAVRIN_GNU_DLLTOOL NAMES ${TAVRIN_MINGW_TRIPLE}-dlltool REQUIRED)
find_program(TAVRIN_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
set(TAVRIN_GNU_IMPLIB ${CMAKE_CURRENT_BINARY_DIR}/libTavrin.dll.a)
set(TAVRIN_MSVC_IMPLIB ${CMAKE_CURRENT_BINARY_DIR}/Tavrin.lib)
add_custom_command(OUTPUT ${TAVRIN_GNU_IMPLIB} ${TAVRIN_MSVC_IMPLIB}
  # GNU dlltool names the archive's members after the temporary prefix and
  # its symbols after the output's name as given, which would otherwise put
  # the build folder's path into both: the output is named relative to the
  # working folder. --deterministic-libraries writes no time or owner.
  COMMAND ${TAVRIN_GNU_DLLTOOL} -d ${TAVRIN_DEF} -D Tavrin.dll -k -l libTavrin.dll.a
    --temp-prefix Tavrin --deterministic-libraries
  COMMAND ${TAVRIN_LLVM_DLLTOOL} -m ${TAVRIN_DLLTOOL_MACHINE} -d ${TAVRIN_DEF} -D Tavrin.dll -k
    -l ${TAVRIN_MSVC_IMPLIB}
  DEPENDS ${TAVRIN_DEF}
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  COMMENT "Writing the import libraries")
add_custom_target(tavrin_import_libraries ALL DEPENDS ${TAVRIN_GNU_IMPLIB} ${TAVRIN_MSVC_IMPLIB})

# What a user's program sees of the library in this tree: the public header
# and the kit's import library, exactly as after installation.
add_library(tavrin_kit INTERFACE)
target_include_directories(tavrin_kit INTERFACE ${TAVRIN_INCLUDE_DIR})
target_link_libraries(tavrin_kit INTERFACE ${TAVRIN_GNU_IMPLIB})
add_dependencies(tavrin_kit tavrin_import_libraries Tavrin)

# A tool's version resource, as the DLL and Port Check have theirs.
function(tavrin_tool_version target description)
  set(TAVRIN_RC_FILETYPE VFT_APP)
  set(TAVRIN_RC_DESCRIPTION "${description}")
  set(TAVRIN_RC_NAME ${target})
  set(TAVRIN_RC_FILENAME ${target}.exe)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/lifecycle/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${TAVRIN_BUILD_ID_DIR}/tavrin_build.h)
  target_include_directories(${target} PRIVATE ${TAVRIN_BUILD_ID_DIR})
  add_dependencies(${target} tavrin_build_id)
endfunction()

add_executable(tavrin-find tools/tavrin_find.c)
tavrin_tool_version(tavrin-find "Tavrin Find: the COM port of a device, as a program's lookup answers")
target_compile_options(tavrin-find PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(tavrin-find PRIVATE tavrin_kit)
target_include_directories(tavrin-find PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(tavrin-find PRIVATE -static-libgcc -s)

# The report engine of the two diagnostic tools: the library's probe and
# search sources once more, over the traced seam, with the reports around
# them. The DLL is not involved.
# What the tools tell support of themselves and of Windows comes from
# Windows itself, so it is built here alone.
add_library(tavrin_report STATIC ${TAVRIN_REPORT_SOURCES} tools/report/support_info.cpp)
add_dependencies(tavrin_report tavrin_build_id)
target_include_directories(tavrin_report PUBLIC ${PROJECT_SOURCE_DIR} ${TAVRIN_INCLUDE_DIR}
  ${TAVRIN_BUILD_ID_DIR})
target_compile_definitions(tavrin_report PUBLIC TAVRIN_TRACE_CALLS _WIN32_WINNT=0x0501
  WINVER=0x0501)
target_compile_options(tavrin_report PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(tavrin_report PUBLIC user32)

# tavrin-probe, the console face.
add_executable(tavrin-probe tools/probe/main.cpp tools/probe/probe_tool.cpp)
tavrin_tool_version(tavrin-probe "Tavrin Probe: probes COM1 to COM9 as Tavrin.dll does, and says why")
target_compile_options(tavrin-probe PRIVATE ${TAVRIN_WARNINGS})
target_link_options(tavrin-probe PRIVATE -static-libgcc -static-libstdc++ -s)
target_link_libraries(tavrin-probe PRIVATE tavrin_report)

# tavrin-check, Tavrin Port Check, the window face: a GUI program with its
# icon, manifest and version resource.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TAVRIN_CHECK_ICON ${CMAKE_CURRENT_BINARY_DIR}/tavrin-check.ico)
add_custom_command(OUTPUT ${TAVRIN_CHECK_ICON}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check/make_icon.py ${TAVRIN_CHECK_ICON}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/check/make_icon.py
  COMMENT "Drawing the Port Check icon")
set(TAVRIN_RC_FILETYPE VFT_APP)
set(TAVRIN_RC_DESCRIPTION "Tavrin Port Check: shows why a modem-type device is or is not found")
set(TAVRIN_RC_NAME tavrin-check)
set(TAVRIN_RC_FILENAME tavrin-check.exe)
configure_file(lifecycle/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/tavrin-check-version.rc @ONLY)
add_executable(tavrin-check WIN32 tools/check/check_main.cpp tools/check/check_arguments.cpp
  tools/check/check_window.cpp tools/check/check_ports.cpp tools/check/check_layout.cpp
  tools/check/layout_rules.cpp
  tools/check/check_words.cpp tools/check/device_text.cpp
  tools/check/check_output.cpp tools/check/report_file.cpp tools/check/port_change.cpp
  tools/check/dialog_font.cpp tools/check/accessible_name.cpp
  tools/check/check_worker.cpp
  tools/check/tavrin-check.rc
  ${CMAKE_CURRENT_BINARY_DIR}/tavrin-check-version.rc ${TAVRIN_CHECK_ICON})
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/tavrin-check-version.rc PROPERTIES
  OBJECT_DEPENDS ${TAVRIN_BUILD_ID_DIR}/tavrin_build.h)
set_source_files_properties(tools/check/tavrin-check.rc PROPERTIES
  OBJECT_DEPENDS "${TAVRIN_CHECK_ICON};${PROJECT_SOURCE_DIR}/tools/check/tavrin-check.manifest;${PROJECT_SOURCE_DIR}/tools/check/resource.h;${PROJECT_SOURCE_DIR}/tools/check/strings_en.rc;${PROJECT_SOURCE_DIR}/tools/check/strings_de.rc;${PROJECT_SOURCE_DIR}/tools/check/strings_fr.rc;${PROJECT_SOURCE_DIR}/tools/check/strings_es.rc;${PROJECT_SOURCE_DIR}/tools/check/strings_it.rc;${PROJECT_SOURCE_DIR}/tools/check/strings_pt.rc;${PROJECT_SOURCE_DIR}/tools/check/strings_pl.rc;${PROJECT_SOURCE_DIR}/tools/check/strings_ru.rc;${PROJECT_SOURCE_DIR}/tools/check/strings_zh.rc;${PROJECT_SOURCE_DIR}/tools/check/strings_ja.rc")
target_include_directories(tavrin-check PRIVATE ${CMAKE_CURRENT_BINARY_DIR}
  ${PROJECT_SOURCE_DIR}/tools/check)
target_compile_definitions(tavrin-check PRIVATE UNICODE _UNICODE)
target_compile_options(tavrin-check PRIVATE ${TAVRIN_WARNINGS})
target_link_options(tavrin-check PRIVATE -municode -static-libgcc -static-libstdc++ -s)
target_link_libraries(tavrin-check PRIVATE tavrin_report comctl32 comdlg32 gdi32 shell32 oleacc
  oleaut32 uuid)

install(TARGETS Tavrin tavrin-find tavrin-probe tavrin-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TAVRIN_INCLUDE_DIR}/tavrin.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${TAVRIN_GNU_IMPLIB} ${TAVRIN_MSVC_IMPLIB} DESTINATION ${CMAKE_INSTALL_LIBDIR})
include(CMakePackageConfigHelpers)
# The version file marks a kit of the other architecture unsuitable (its
# version shown as "0.3.0 (32bit)"), so that find_package goes on to the
# next kit on its path, as CMake's convention has it; TavrinConfig.cmake
# checks again, with a message that names both, for a kit loaded directly.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TavrinConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
configure_file(cmake/TavrinConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/TavrinConfig.cmake @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TavrinConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/TavrinConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tavrin)

enable_testing()
add_test(NAME dll_contract
  COMMAND ${CMAKE_COMMAND} -E env OBJDUMP=${TAVRIN_MINGW_TRIPLE}-objdump
    bash ${PROJECT_SOURCE_DIR}/tests/pe/check_dll.sh $<TARGET_FILE:Tavrin> ${TAVRIN_PE_FORMAT}
    ${CMAKE_SIZEOF_VOID_P} ${PROJECT_VERSION} 3:FindComDevice 4:Init)
# The quick tier of scripts/test.sh runs this one alone (ctest -L contract).
set_tests_properties(dll_contract PROPERTIES LABELS contract)
# The tools start on every Windows the build targets, XP before SP2 among
# them, which lacks IsWow64Process: they look it up, never import it.
add_test(NAME tools_imports
  COMMAND bash -c "! ${TAVRIN_MINGW_TRIPLE}-objdump -p \"$0\" \"$1\" | grep -w IsWow64Process"
    $<TARGET_FILE:tavrin-probe> $<TARGET_FILE:tavrin-check>)
set(TAVRIN_KIT_ENV ${CMAKE_COMMAND} -E env TAVRIN_MINGW_TRIPLE=${TAVRIN_MINGW_TRIPLE}
  TAVRIN_ARCH=${TAVRIN_ARCH} TAVRIN_MSVC_TARGET=${TAVRIN_MSVC_TARGET}
  TAVRIN_TOOLCHAIN=${CMAKE_TOOLCHAIN_FILE})
add_test(NAME installed_kit
  COMMAND ${TAVRIN_KIT_ENV} bash ${PROJECT_SOURCE_DIR}/tests/kit/check_installed_kit.sh
    ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_SOURCE_DIR})

# Programs for the end-to-end scenarios under Wine; not installed.
add_executable(e2e_client tests/e2e/e2e_client.c)
target_compile_options(e2e_client PRIVATE ${TAVRIN_WARNINGS})
target_link_options(e2e_client PRIVATE -static-libgcc -s)
add_executable(check_reader tests/e2e/check_reader.c)
target_include_directories(check_reader PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(check_reader PRIVATE ${TAVRIN_WARNINGS})
target_link_options(check_reader PRIVATE -static-libgcc -s)
target_link_libraries(check_reader PRIVATE comctl32 oleacc ole32 oleaut32 uuid)
add_executable(lock_tool tests/e2e/lock_tool.c)
target_compile_options(lock_tool PRIVATE ${TAVRIN_WARNINGS})
target_link_options(lock_tool PRIVATE -static-libgcc -s)
target_link_libraries(lock_tool PRIVATE advapi32)
add_library(null_dll SHARED tests/e2e/null_dll.c)
set_target_properties(null_dll PROPERTIES PREFIX "" OUTPUT_NAME NullDll)
target_link_libraries(null_dll PRIVATE user32)
target_link_options(null_dll PRIVATE -static-libgcc -s)

include(cmake/release.cmake)
