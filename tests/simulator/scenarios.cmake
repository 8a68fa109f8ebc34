# Every scenario in examples/scenarios runs the built module through sfats-sim
# and passes when all its expectations are met. Built for Windows, the tool runs
# under Wine and loads the real DLL.
file(GLOB sfats_scenarios CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/scenarios/*.scenario)
foreach(scenario IN LISTS sfats_scenarios)
  get_filename_component(name ${scenario} NAME_WE)
  sfats_add_scenario_test(${name} SCENARIO ${scenario})
endforeach()
add_test(NAME scenario.configuration_check COMMAND sfats-sim check ${PROJECT_SOURCE_DIR}/examples/scenarios)
set_tests_properties(scenario.configuration_check PROPERTIES ENVIRONMENT "WINEDEBUG=-all")

# A sweep's points equal the same scenarios run alone in a fresh process, on any number of workers.
add_test(NAME sweep.points_equal_runs_alone
         COMMAND ${CMAKE_COMMAND} -DSIM=$<TARGET_FILE:sfats-sim> -DMODULE=$<TARGET_FILE:sfats_module>
                 -DSWEEP=${CMAKE_CURRENT_LIST_DIR}/../fixtures/sweep/every_point_kept.sweep
                 -DOUT=${PROJECT_BINARY_DIR}/sweep-runs/points_equal_runs_alone "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                 -P ${CMAKE_CURRENT_LIST_DIR}/sweep.cmake)
set_tests_properties(sweep.points_equal_runs_alone PROPERTIES ENVIRONMENT "WINEDEBUG=-all")

# The shipped example sweep of the example table and train; its result is stated in docs/sweep.md.
add_test(NAME sweep.example_stop_pattern
         COMMAND sfats-sim sweep ${PROJECT_SOURCE_DIR}/examples/scenarios/stop_pattern.sweep --module $<TARGET_FILE:sfats_module>
                 --out ${PROJECT_BINARY_DIR}/sweep-runs/stop_pattern --jobs 4)
set_tests_properties(sweep.example_stop_pattern PROPERTIES ENVIRONMENT "WINEDEBUG=-all"
                     PASS_REGULAR_EXPRESSION "Result:   281 passed, 64 failed, 0 not run")

# The sweep page in headless Chromium (tests/browser, node with playwright-core from npm): a cell's values, and
# a failing point's run report opened from it; for Windows builds the tool runs under Wine.
find_program(SFATS_NODE node REQUIRED)
set(sweep_page_args --sim $<TARGET_FILE:sfats-sim> --module $<TARGET_FILE:sfats_module>
    --sweep ${PROJECT_SOURCE_DIR}/examples/scenarios/stop_pattern.sweep --out ${PROJECT_BINARY_DIR}/sweep-page)
if(WIN32)
  list(APPEND sweep_page_args --emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
add_test(NAME sweep.page COMMAND ${SFATS_NODE} ${PROJECT_SOURCE_DIR}/tests/browser/sweep_page_test.js ${sweep_page_args})
set_tests_properties(sweep.page PROPERTIES ENVIRONMENT "WINEDEBUG=-all" TIMEOUT 300 LABELS browser)

# The number of workers: --jobs, else SFATS_JOBS.
set(sweep_fixture ${CMAKE_CURRENT_LIST_DIR}/../fixtures/sweep/every_point_kept.sweep)
add_test(NAME sweep.jobs_option_wins
         COMMAND sfats-sim sweep ${sweep_fixture} --module $<TARGET_FILE:sfats_module> --jobs 2
                 --out ${PROJECT_BINARY_DIR}/sweep-runs/jobs_option)
add_test(NAME sweep.jobs_from_the_environment
         COMMAND sfats-sim sweep ${sweep_fixture} --module $<TARGET_FILE:sfats_module>
                 --out ${PROJECT_BINARY_DIR}/sweep-runs/jobs_environment)
set_tests_properties(sweep.jobs_option_wins PROPERTIES ENVIRONMENT "WINEDEBUG=-all;SFATS_JOBS=3"
                     PASS_REGULAR_EXPRESSION "Points:   16 [^\n]* on 2 workers")
set_tests_properties(sweep.jobs_from_the_environment PROPERTIES ENVIRONMENT "WINEDEBUG=-all;SFATS_JOBS=3"
                     PASS_REGULAR_EXPRESSION "Points:   16 [^\n]* on 3 workers")
