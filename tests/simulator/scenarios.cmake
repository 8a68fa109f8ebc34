# Every scenario in examples/scenarios runs the built module through sfats-sim
# and passes when all its expectations are met. Built for Windows, the tool runs
# under Wine and loads the real DLL.
file(GLOB sfats_scenarios CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/scenarios/*.scenario)
foreach(scenario IN LISTS sfats_scenarios)
  get_filename_component(name ${scenario} NAME_WE)
  add_test(NAME scenario.${name}
           COMMAND sfats-sim run ${scenario} --module $<TARGET_FILE:sfats_module>
                   --out ${PROJECT_BINARY_DIR}/scenario-runs/${name} --quiet)
  set_tests_properties(scenario.${name} PROPERTIES ENVIRONMENT "WINEDEBUG=-all")
endforeach()
add_test(NAME scenario.configuration_check COMMAND sfats-sim check ${PROJECT_SOURCE_DIR}/examples/scenarios)
set_tests_properties(scenario.configuration_check PROPERTIES ENVIRONMENT "WINEDEBUG=-all")

# The example module's scenario, against the example module (docs/behaviours.md).
add_test(NAME scenario.example_cab_lines
         COMMAND sfats-sim run ${PROJECT_SOURCE_DIR}/examples/behaviours/scenario/cab_lines.scenario
                 --module $<TARGET_FILE:example_module> --out ${PROJECT_BINARY_DIR}/scenario-runs/example_cab_lines --quiet)
set_tests_properties(scenario.example_cab_lines PROPERTIES ENVIRONMENT "WINEDEBUG=-all")
