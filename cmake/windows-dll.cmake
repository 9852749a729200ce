# Tavrin.dll for 32-bit Windows, one file with no runtime DLL beside it, and
# the kit a program needs to use it.
enable_language(C RC)
include(GNUInstallDirs)

set(TAVRIN_DEF ${PROJECT_SOURCE_DIR}/lifecycle/Tavrin.def)

add_library(Tavrin SHARED ${TAVRIN_SOURCES} lifecycle/version.rc ${TAVRIN_DEF})
set_target_properties(Tavrin PROPERTIES
  PREFIX "" OUTPUT_NAME Tavrin
  # The linker's own import library is not shipped: the kit's come from the
  # .def file below. Keep it out of their way.
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/linker-implib)
target_include_directories(Tavrin PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
# Windows XP's API and nothing newer.
target_compile_definitions(Tavrin PRIVATE _WIN32_WINNT=0x0501 WINVER=0x0501)
target_compile_options(Tavrin PRIVATE ${TAVRIN_WARNINGS} -fno-exceptions -fno-rtti)
# --kill-at drops the @N decoration from exported names; the .def file alone
# decides what is exported.
target_link_options(Tavrin PRIVATE -static-libgcc -static-libstdc++ -Wl,--kill-at -s)
target_link_libraries(Tavrin PRIVATE user32)

# Import libraries: the stdcall-decorated symbols that callers' compilers
# emit, importing the undecorated names. GNU dlltool's archive suits
# mingw-w64's linker; llvm-dlltool writes the short import format that
# Microsoft's linker takes (GNU dlltool's objects fail its /SAFESEH check).
find_program(TAVRIN_GNU_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
find_program(TAVRIN_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
set(TAVRIN_GNU_IMPLIB ${CMAKE_CURRENT_BINARY_DIR}/libTavrin.dll.a)
set(TAVRIN_MSVC_IMPLIB ${CMAKE_CURRENT_BINARY_DIR}/Tavrin.lib)
add_custom_command(OUTPUT ${TAVRIN_GNU_IMPLIB} ${TAVRIN_MSVC_IMPLIB}
  COMMAND ${TAVRIN_GNU_DLLTOOL} -d ${TAVRIN_DEF} -D Tavrin.dll -k -l ${TAVRIN_GNU_IMPLIB}
  COMMAND ${TAVRIN_LLVM_DLLTOOL} -m i386 -d ${TAVRIN_DEF} -D Tavrin.dll -k -l ${TAVRIN_MSVC_IMPLIB}
  DEPENDS ${TAVRIN_DEF}
  COMMENT "Writing the import libraries")
add_custom_target(tavrin_import_libraries ALL DEPENDS ${TAVRIN_GNU_IMPLIB} ${TAVRIN_MSVC_IMPLIB})

# What a user's program sees of the library in this tree: the public header
# and the kit's import library, exactly as after installation.
add_library(tavrin_kit INTERFACE)
target_include_directories(tavrin_kit INTERFACE ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(tavrin_kit INTERFACE ${TAVRIN_GNU_IMPLIB})
add_dependencies(tavrin_kit tavrin_import_libraries Tavrin)

add_executable(tavrin-find tools/tavrin_find.c)
target_compile_options(tavrin-find PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(tavrin-find PRIVATE tavrin_kit)
target_link_options(tavrin-find PRIVATE -static-libgcc -s)

install(TARGETS Tavrin tavrin-find RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/tavrin.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${TAVRIN_GNU_IMPLIB} ${TAVRIN_MSVC_IMPLIB} DESTINATION ${CMAKE_INSTALL_LIBDIR})
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TavrinConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES cmake/TavrinConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/TavrinConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tavrin)

enable_testing()
add_test(NAME dll_contract
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/pe/check_dll.sh $<TARGET_FILE:Tavrin>
    3:FindComDevice 4:Init)
add_test(NAME installed_kit
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/kit/check_installed_kit.sh
    ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_SOURCE_DIR})

# Programs for the end-to-end scenarios under Wine; not installed.
add_executable(e2e_client tests/e2e/e2e_client.c)
target_compile_options(e2e_client PRIVATE ${TAVRIN_WARNINGS})
target_link_options(e2e_client PRIVATE -static-libgcc -s)
add_library(null_dll SHARED tests/e2e/null_dll.c)
set_target_properties(null_dll PROPERTIES PREFIX "" OUTPUT_NAME NullDll)
target_link_libraries(null_dll PRIVATE user32)
target_link_options(null_dll PRIVATE -static-libgcc -s)
