# Small helpers shared by every folder's CMakeLists.

# kuv_library(name SOURCES ... DEPS ...): a subsystem's static library; its folder's
# parent is the include root, so code includes "shell/base/sfs.h", "common/fixed.h".
function(kuv_library name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(K_DEPS)
    target_link_libraries(${name} PUBLIC ${K_DEPS})
  endif()
endfunction()

# kuv_test(name SOURCES ... DEPS ... [LABEL label]): one GoogleTest program of a subsystem.
function(kuv_test name)
  cmake_parse_arguments(K "" "LABEL" "SOURCES;DEPS" ${ARGN})
  if(NOT K_LABEL)
    set(K_LABEL unit)
  endif()
  add_executable(${name} ${K_SOURCES})
  target_link_libraries(${name} PRIVATE test_support ${K_DEPS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} PROPERTIES LABELS ${K_LABEL} DISCOVERY_TIMEOUT 60)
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
