# Small helpers shared by every folder's CMakeLists.

# kuv_library(name SOURCES ... DEPS ...): a subsystem's static library; its folder's
# parent is the include root, so code includes "base/sfs.h", "common/fixed.h".
function(kuv_library name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(K_DEPS)
    target_link_libraries(${name} PUBLIC ${K_DEPS})
  endif()
endfunction()

# How many test files are compiled as one (see kuv_test_code); 0: each on its own. Eight halve the
# processor time of the test code's compiles.
set(KUV_TEST_BATCH 8 CACHE STRING "Test files per unity batch (0: no batches)")

# kuv_test_code(target): how the tests' own code is compiled. Generating a test file's code costs
# more than the code under test, so the tests keep just the line tables their failures' stack
# traces need. In the sanitizer tree they need neither the optimisation nor the coverage marks
# that the fuzz searches want of the code under test: unoptimised they compile faster, and the
# sanitizers miss nothing in them. With clang, each test program parses the test framework's
# headers once, into a precompiled header of its own (GCC's are so large that loading one costs
# about what it saves, and clang's must see the same definitions as the program's files).
function(kuv_test_code target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -g1)
  endif()
  if(KUV_TEST_BATCH GREATER 0)
    # Each test file parses the game's headers anew (and without a precompiled header the test
    # framework's too), which costs about what generating its code does: batches of test files are
    # compiled as one. A test file's helpers therefore carry names of their own within their
    # program.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KUV_TEST_BATCH})
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND KUV_TEST_BATCH GREATER 0)
    # GCC warns of every fixture from an anonymous namespace in an included file.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(KUV_FUZZ)
    target_compile_options(${target} PRIVATE -O0 -fno-sanitize=fuzzer-no-link)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <array> <cmath> <cstdint>
      <cstdio> <cstdlib> <cstring> <filesystem> <functional> <map> <set> <string> <vector>)
  endif()
endfunction()

# kuv_test(name SOURCES ... DEPS ... [LABEL label]): one GoogleTest program of a subsystem.
function(kuv_test name)
  cmake_parse_arguments(K "" "LABEL" "SOURCES;DEPS" ${ARGN})
  if(NOT K_LABEL)
    set(K_LABEL unit)
  endif()
  add_executable(${name} ${K_SOURCES})
  kuv_test_code(${name})
  target_link_libraries(${name} PRIVATE test_support ${K_DEPS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} PROPERTIES LABELS ${K_LABEL} DISCOVERY_TIMEOUT 60)
  # The target unit_tests builds what `ctest -L unit` runs: the sanitizer tree builds just that.
  if(K_LABEL STREQUAL unit)
    if(NOT TARGET unit_tests)
      add_custom_target(unit_tests)
    endif()
    add_dependencies(unit_tests ${name})
  endif()
endfunction()

# kuv_fuzz(name SOURCES ... DEPS ...): a libFuzzer target, built only with KUV_FUZZ. The target
# "fuzz" builds them all. Its kept corpus (tests/fuzz/corpus/<name>) and hand-made seeds
# (tests/fuzz/seeds/<name>) run once through it as a unit test, so that what was found stays fixed.
function(kuv_fuzz name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT KUV_FUZZ)
    return()
  endif()
  add_executable(${name} ${K_SOURCES})
  target_link_libraries(${name} PRIVATE ${K_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY KUV_FUZZ_TARGETS ${name})
  if(NOT TARGET fuzz)
    add_custom_target(fuzz)
  endif()
  add_dependencies(fuzz ${name})
  set(inputs "")
  foreach(dir corpus seeds)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/fuzz/${dir}/${name})
      list(APPEND inputs ${PROJECT_SOURCE_DIR}/tests/fuzz/${dir}/${name})
    endif()
  endforeach()
  if(inputs AND KUV_TESTS)
    # -runs=0: every input once, no search. Leaks are checked per input; the harness's set-up
    # stays in statics until the end, so the check at exit is off.
    add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 -timeout=10 ${inputs})
    set_tests_properties(${name}_corpus PROPERTIES LABELS unit
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:leak_check_at_exit=0:abort_on_error=1")
  endif()
endfunction()
