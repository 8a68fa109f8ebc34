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
