# Tavrin.dll for 32-bit Windows: one file with no runtime DLL beside it.
enable_language(RC)

add_library(Tavrin SHARED ${TAVRIN_SOURCES} lifecycle/version.rc lifecycle/Tavrin.def)
set_target_properties(Tavrin PROPERTIES PREFIX "" OUTPUT_NAME Tavrin)
target_include_directories(Tavrin PRIVATE ${PROJECT_SOURCE_DIR})
# Windows XP's API and nothing newer.
target_compile_definitions(Tavrin PRIVATE _WIN32_WINNT=0x0501 WINVER=0x0501)
target_compile_options(Tavrin PRIVATE ${TAVRIN_WARNINGS} -fno-exceptions -fno-rtti)
# --kill-at drops the @N decoration from exported names; the .def file alone
# decides what is exported.
target_link_options(Tavrin PRIVATE -static-libgcc -static-libstdc++ -Wl,--kill-at -s)
target_link_libraries(Tavrin PRIVATE user32)

enable_testing()
add_test(NAME dll_contract
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/pe/check_dll.sh $<TARGET_FILE:Tavrin> 4:Init)
