# The host build: the library's sources over the test double, for tests.
enable_testing()
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

add_library(fake_windows STATIC tests/fake_windows/fake_windows.cpp)
target_include_directories(fake_windows PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(fake_windows PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(fake_windows PUBLIC Threads::Threads)

add_library(tavrin_host STATIC ${TAVRIN_SOURCES})
target_include_directories(tavrin_host PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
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

find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(lookup_bench bench/find_com_device_bench.cpp)
  target_link_libraries(lookup_bench PRIVATE tavrin_host benchmark::benchmark)
endif()
