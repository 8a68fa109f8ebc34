# GoogleTest and the helpers that add tests from any folder of the tree, included by the top level
# before its subdirectories (docs/behaviours.md).
#
#   sfats_add_behaviour_test(<name> SOURCES <file>... [LIBRARIES <library>...])
#       a GoogleTest program <name>_tests of the given sources, linked with the test support library
#       (tests/support: TemporaryFolder, LogCapture) and the libraries; natively every case is its
#       own CTest test, built for Windows the program is one test run under Wine.
#   sfats_add_scenario_test(<name> SCENARIO <file> [MODULE <module target>])
#       the test scenario.<name>: sfats-sim runs the scenario against the module (default: the shipped
#       one) and passes when every expectation is met; for Windows the real DLL runs under Wine.
enable_testing()

if(WIN32)
  if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    # With link-time optimisation GoogleTest is built the same way: the mingw linker rejects the
    # library's inline functions defined both in optimised and in plain objects.
    set(CMAKE_POLICY_DEFAULT_CMP0069 NEW)
    add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
  set(SFATS_GTEST gtest gmock)
  set(SFATS_GTEST_MAIN gtest_main)
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(SFATS_GTEST GTest::gtest GTest::gmock)
  set(SFATS_GTEST_MAIN GTest::gtest_main)
endif()

# Where the tests find the built modules and their own fixtures.
set(SFATS_TEST_ENVIRONMENT
    "SFATS_MODULE=$<TARGET_FILE:sfats_module>"
    "SFATS_PASS_THROUGH_MODULE=$<TARGET_FILE:pass_through_module>"
    "SFATS_RECORDER_MODULE=$<TARGET_FILE:recorder_module>"
    "SFATS_PROBE_MODULE=$<TARGET_FILE:module_location_probe>"
    "SFATS_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures"
    "SFATS_DOCS=${PROJECT_SOURCE_DIR}/docs"
    # The tests' scratch folders (tests/support/temporary_folder.hpp). In the build tree, not the
    # system's temporary directory: on Windows a folder whose module stays loaded to the end of the
    # test program (the recorder keeps itself loaded) cannot be removed by the test, and scripts/test
    # empties this folder after each build's tests.
    "SFATS_TEST_TEMP=${PROJECT_BINARY_DIR}/test-temp")

# sfats_register_test_program(<target> <test name>): a built GoogleTest program as CTest tests.
function(sfats_register_test_program target name)
  if(WIN32)
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${SFATS_TEST_ENVIRONMENT};WINEDEBUG=-all")
  else()
    # Discovered tests cannot carry a list in their ENVIRONMENT property (its
    # separators are lost on the way), so each case starts through `cmake -E env`.
    set_target_properties(${target} PROPERTIES
                          CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${SFATS_TEST_ENVIRONMENT}")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

function(sfats_add_behaviour_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "sfats_add_behaviour_test(${name}): no SOURCES given")
  endif()
  add_executable(${name}_tests ${arg_SOURCES})
  target_link_libraries(${name}_tests PRIVATE sfats_test_support ${arg_LIBRARIES} ${SFATS_GTEST_MAIN})
  sfats_register_test_program(${name}_tests ${name})
endfunction()

function(sfats_add_scenario_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCENARIO;MODULE" "")
  if(NOT arg_SCENARIO)
    message(FATAL_ERROR "sfats_add_scenario_test(${name}): no SCENARIO given")
  endif()
  if(NOT arg_MODULE)
    set(arg_MODULE sfats_module)
  endif()
  get_filename_component(scenario ${arg_SCENARIO} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME scenario.${name}
           COMMAND sfats-sim run ${scenario} --module $<TARGET_FILE:${arg_MODULE}>
                   --out ${PROJECT_BINARY_DIR}/scenario-runs/${name} --quiet)
  set_tests_properties(scenario.${name} PROPERTIES ENVIRONMENT "WINEDEBUG=-all")
endfunction()
