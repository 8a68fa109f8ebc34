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
