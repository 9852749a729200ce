# The host build: the library's sources over the test double, for tests.
enable_testing()
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

add_library(fake_windows STATIC tests/fake_windows/fake_windows.cpp)
target_include_directories(fake_windows PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(fake_windows PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(fake_windows PUBLIC Threads::Threads)

add_library(tavrin_host STATIC ${TAVRIN_SOURCES})
target_include_directories(tavrin_host PUBLIC ${PROJECT_SOURCE_DIR} ${TAVRIN_INCLUDE_DIR})
target_compile_options(tavrin_host PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(tavrin_host PUBLIC fake_windows)

add_executable(unit_tests
  tests/unit/serial_test.cpp
  tests/unit/scan_test.cpp
  tests/unit/device_list_test.cpp
  tests/unit/lifecycle_test.cpp
  tests/unit/lookup_test.cpp
)
target_compile_options(unit_tests PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(unit_tests PRIVATE tavrin_host GTest::gtest_main)
include(GoogleTest)
gtest_discover_tests(unit_tests)
# The command lines of tavrin-find, from its own source, a client of the
# public header alone, over the host library (tests/tool_host stands in for
# <windows.h>), and of Tavrin Port Check.
add_executable(tool_tests tests/unit/find_tool_test.cpp tools/tavrin_find.c
  tests/unit/check_arguments_test.cpp tools/check/check_arguments.cpp
  tests/unit/report_file_test.cpp tools/check/report_file.cpp
  tests/unit/port_change_test.cpp tools/check/port_change.cpp
  tests/unit/layout_rules_test.cpp tools/check/layout_rules.cpp)
set_source_files_properties(tools/tavrin_find.c PROPERTIES LANGUAGE CXX
  COMPILE_DEFINITIONS main=TavrinFindMain
  INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/tests/tool_host)
target_compile_options(tool_tests PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(tool_tests PRIVATE tavrin_host GTest::gtest_main)
gtest_discover_tests(tool_tests)
# The report engine and tavrin-probe over the test double.
add_library(tavrin_report_traced STATIC ${TAVRIN_REPORT_SOURCES} tools/probe/probe_tool.cpp)
target_include_directories(tavrin_report_traced PUBLIC ${PROJECT_SOURCE_DIR} ${TAVRIN_INCLUDE_DIR})
target_compile_definitions(tavrin_report_traced PUBLIC TAVRIN_TRACE_CALLS)
target_compile_options(tavrin_report_traced PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(tavrin_report_traced PUBLIC fake_windows)
add_dependencies(tavrin_report_traced tavrin_build_id)
target_include_directories(tavrin_report_traced PUBLIC ${TAVRIN_BUILD_ID_DIR})
# With Port Check's words, over its string tables as the .rc files have them
# (tests/check_host stands in for <windows.h>).
add_executable(probe_tool_tests tests/unit/probe_tool_test.cpp tests/unit/check_words_test.cpp
  tests/unit/failure_cause_test.cpp
  tools/check/check_words.cpp tools/check/device_text.cpp tests/check_host/string_table.cpp)
target_include_directories(probe_tool_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/check_host)
target_compile_definitions(probe_tool_tests PRIVATE TAVRIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_compile_options(probe_tool_tests PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(probe_tool_tests PRIVATE tavrin_report_traced GTest::gtest_main)
gtest_discover_tests(probe_tool_tests)
# The trace's receivers with threads at once, under ThreadSanitizer: in the
# plain host build only, as it cannot share a binary with AddressSanitizer.
if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  add_executable(trace_threads_tests tests/unit/trace_threads_test.cpp platform/trace.cpp)
  target_compile_definitions(trace_threads_tests PRIVATE TAVRIN_TRACE_CALLS)
  target_compile_options(trace_threads_tests PRIVATE ${TAVRIN_WARNINGS} -fsanitize=thread -g)
  target_link_options(trace_threads_tests PRIVATE -fsanitize=thread)
  target_link_libraries(trace_threads_tests PRIVATE fake_windows GTest::gtest_main)
  add_test(NAME trace_threads COMMAND trace_threads_tests)
  set_tests_properties(trace_threads PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endif()
add_test(NAME clang_format COMMAND bash ${PROJECT_SOURCE_DIR}/tests/check_format.sh)
# Every relative link of the README and the pages under docs/.
add_test(NAME doc_links COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/docs/check_links.py
  ${PROJECT_SOURCE_DIR})
# Which commit a build names: a clone, an edited tree, an archive inside
# another repository, a plain copy; and release.sh's refusals.
add_test(NAME build_id COMMAND bash ${PROJECT_SOURCE_DIR}/tests/build_id/check_build_id.sh
  ${PROJECT_SOURCE_DIR})

# The language bindings of the kit, each with the toolchain Debian has for it.
if(NOT TAVRIN_FUZZ AND NOT TAVRIN_E2E)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME binding_python
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/bindings/test_tavrin_py.py)
  add_test(NAME package_python
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packages/check_packages_host.sh wheels ${PROJECT_SOURCE_DIR}
      ${CMAKE_CURRENT_BINARY_DIR}/package-python)
  add_test(NAME release_record
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/release/check_release_record.sh ${PROJECT_SOURCE_DIR}
      ${CMAKE_CURRENT_BINARY_DIR}/release-record)
  add_test(NAME package_nuget
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packages/check_packages_host.sh nupkg ${PROJECT_SOURCE_DIR}
      ${CMAKE_CURRENT_BINARY_DIR}/package-nuget)
  add_test(NAME binding_csharp COMMAND bash ${PROJECT_SOURCE_DIR}/tests/bindings/check_csharp.sh
    ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/binding-csharp)
  add_test(NAME binding_pascal_linux
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/bindings/check_pascal_linux.sh ${PROJECT_SOURCE_DIR}
      ${CMAKE_CURRENT_BINARY_DIR}/binding-pascal-linux)
endif()

# Serial devices on pseudo-terminals, for the DLL under Wine.
add_executable(modem_sim tests/e2e/modem_sim.cpp)
target_compile_options(modem_sim PRIVATE ${TAVRIN_WARNINGS})

if(TAVRIN_FUZZ)
  # Coverage feedback is wanted from the library, not from the simulator,
  # whose branches would only slow the fuzzer down.
  target_compile_options(fake_windows PRIVATE -fno-sanitize=fuzzer-no-link)
  # Bounded runs from the committed seeds; any crash or sanitizer report fails
  # them. New inputs go to a scratch folder, never into the seeds.
  set(TAVRIN_FUZZ_RUNS 200000 CACHE STRING "inputs per fuzzing run in the test suite")
  foreach(target scan_fuzz lookup_fuzz)
    add_executable(${target} fuzz/${target}.cpp)
    target_link_libraries(${target} PRIVATE tavrin_host)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/fuzz-scratch/${target})
    file(MAKE_DIRECTORY ${scratch})
    add_test(NAME ${target}
      COMMAND $<TARGET_FILE:${target}> -runs=${TAVRIN_FUZZ_RUNS} -max_len=4096 -seed=1
        -print_final_stats=1 ${scratch} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
  endforeach()
endif()

# The lookup's benchmark: the library's sources over a platform that passes
# the lookup's few calls through to a real lock, with no log and no test
# double. Allocations are counted in the library's own code and the
# benchmark's, the objects linked with the --wrap options.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_library(tavrin_bench_lib STATIC ${TAVRIN_SOURCES})
  target_include_directories(tavrin_bench_lib PUBLIC ${PROJECT_SOURCE_DIR} ${TAVRIN_INCLUDE_DIR})
  target_compile_options(tavrin_bench_lib PRIVATE ${TAVRIN_WARNINGS})
  add_executable(lookup_bench bench/find_com_device_bench.cpp bench/pass_through_windows.cpp
    bench/unreachable_windows.cpp)
  set_source_files_properties(bench/unreachable_windows.cpp PROPERTIES
    COMPILE_OPTIONS "-Wno-unused-parameter;-Wno-return-type")
  target_compile_options(lookup_bench PRIVATE ${TAVRIN_WARNINGS})
  target_link_libraries(lookup_bench PRIVATE tavrin_bench_lib benchmark::benchmark Threads::Threads)
  target_link_options(lookup_bench PRIVATE -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free)
endif()

# The shipped DLL under Wine against modem_sim's pseudo-terminals. Needs the
# Windows build first: windows-x86 in a 32-bit prefix, windows-x64 in a 64-bit
# one, where the 32-bit build also runs once more through WOW64.
if(TAVRIN_E2E)
  set(TAVRIN_WINDOWS_BUILD "${PROJECT_SOURCE_DIR}/build/windows-x86" CACHE PATH
    "the Windows build whose Tavrin.dll the scenarios run")
  set(TAVRIN_E2E_WINEARCH win32 CACHE STRING "the Wine prefix's architecture: win32 or win64")
  set(TAVRIN_WOW64_BUILD "" CACHE PATH
    "a 32-bit Windows build to run in the 64-bit prefix as well (empty: none)")
  set(e2e_env ${CMAKE_COMMAND} -E env E2E_SIM=$<TARGET_FILE:modem_sim>
    E2E_ROOT=${CMAKE_CURRENT_BINARY_DIR}/e2e E2E_WINEARCH=${TAVRIN_E2E_WINEARCH})
  add_test(NAME e2e_prefix COMMAND ${e2e_env} bash ${PROJECT_SOURCE_DIR}/tests/e2e/make_prefix.sh)
  set_tests_properties(e2e_prefix PROPERTIES FIXTURES_SETUP wine_prefix LABELS e2e TIMEOUT 300)
  # e2e_scenario(TEST_NAME SCRIPT BUILD [TAG])
  function(e2e_scenario test script build)
    add_test(NAME ${test}
      COMMAND ${e2e_env} E2E_BIN=${build} E2E_TAG=${ARGN}
        bash ${PROJECT_SOURCE_DIR}/tests/e2e/${script}.sh)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine_prefix LABELS e2e TIMEOUT 400)
  endfunction()
  foreach(scenario road several replies two_processes loads_at_once init_two_processes
      init_during_scan free_during_scan exit_during_scan exit_hands_over own_copies
      init_races_lookups lock_security find_tool probe_tool probe_interrupted probe_session_end causes causes_more causes_after_ok causes_text check_layout check_colours check_languages full_list check_window check_keyboard try_script soak)
    e2e_scenario(e2e_${scenario} ${scenario} ${TAVRIN_WINDOWS_BUILD})
  endforeach()
  # Twenty scans one after the other, in a dozen processes at once: the
  # longest scenario, so it starts first (ctest runs the costliest first).
  set_tests_properties(e2e_soak PROPERTIES TIMEOUT 900 COST 1000)
  # A window and a probe of every port for each of twelve languages.
  set_tests_properties(e2e_check_languages PROPERTIES TIMEOUT 900 COST 500)
  # The scenarios that time keys and the focus against a window run one at
  # a time, so that a neighbour's load cannot starve the window mid-key.
  set_tests_properties(e2e_check_keyboard e2e_check_layout e2e_check_window e2e_check_colours
    e2e_check_languages PROPERTIES
    RESOURCE_LOCK window_timing)
  if(TAVRIN_E2E_WINEARCH STREQUAL "win32")
    # Screen readers' names, read through oleacc from another process. Wine's
    # 64-bit prefix cannot unmarshal IAccessible between processes (every
    # control, the system's own buttons too, gives E_NOINTERFACE), so this
    # one runs in the 32-bit prefix.
    e2e_scenario(e2e_check_names check_names ${TAVRIN_WINDOWS_BUILD})
    # The release of both architectures, built twice and signed once; its
    # signed 32-bit programs run in the 32-bit prefix.
    add_test(NAME e2e_release
      COMMAND ${e2e_env} E2E_BIN=${TAVRIN_WINDOWS_BUILD}
        bash ${PROJECT_SOURCE_DIR}/tests/release/check_release.sh ${PROJECT_SOURCE_DIR})
    set_tests_properties(e2e_release PROPERTIES FIXTURES_REQUIRED wine_prefix LABELS e2e
      TIMEOUT 1200 COST 500)
  endif()
  if(TAVRIN_E2E_WINEARCH STREQUAL "win64")
    # Debian's fpc builds 64-bit Windows programs only.
    e2e_scenario(e2e_pascal pascal ${TAVRIN_WINDOWS_BUILD})
  endif()
  if(TAVRIN_WOW64_BUILD)
    e2e_scenario(e2e_wow64_road road ${TAVRIN_WOW64_BUILD} wow64-)
    # A 64-bit and a 32-bit program, each with its own DLL, in one prefix.
    add_test(NAME e2e_mixed_architectures
      COMMAND ${e2e_env} E2E_BIN=${TAVRIN_WINDOWS_BUILD} E2E_BIN2=${TAVRIN_WOW64_BUILD}
        E2E_SCENARIO=mixed_architectures bash ${PROJECT_SOURCE_DIR}/tests/e2e/own_copies.sh)
    set_tests_properties(e2e_mixed_architectures PROPERTIES FIXTURES_REQUIRED wine_prefix
      LABELS e2e TIMEOUT 400)
    # The 32-bit tools beside a 64-bit program that holds its own DLL.
    add_test(NAME e2e_check_wow64
      COMMAND ${e2e_env} E2E_BIN=${TAVRIN_WINDOWS_BUILD} E2E_BIN2=${TAVRIN_WOW64_BUILD}
        bash ${PROJECT_SOURCE_DIR}/tests/e2e/check_wow64.sh)
    set_tests_properties(e2e_check_wow64 PROPERTIES FIXTURES_REQUIRED wine_prefix LABELS e2e
      TIMEOUT 400)
  endif()
endif()
