# The hardening tests load the shipped module's behaviours in-process, and the built modules by path.
if(TARGET hardening_tests)
  target_sources(hardening_tests PRIVATE ${PROJECT_SOURCE_DIR}/module/sf_ats_behaviours.cpp)
  # The outputs' cases read back what the recorder wrote.
  target_link_libraries(hardening_tests PRIVATE sfats_recording)
endif()

# Runs of the native module through its exports by sfats-drive, which exits with
# 1 when a frame allocates or Load/Dispose cycles leave allocations behind.
#  - label "allocations": the counts, natively (the module's operator new is the program's);
#  - label "memcheck": the same runs under valgrind memcheck, where any invalid
#    access or leak fails the run (exit 99). ctest --preset native -L memcheck
if(WIN32 OR SFATS_SANITIZE OR NOT TARGET sfats-drive)
  return()
endif()

set(drive $<TARGET_FILE:sfats-drive>)
# The shipped settings, when the module folder holds them; else sfats-drive's own.
set(example_files)
foreach(file PluginParameters.txt stop_pattern.txt)
  if(EXISTS ${PROJECT_SOURCE_DIR}/module/${file})
    list(APPEND example_files --file ${PROJECT_SOURCE_DIR}/module/${file})
  endif()
endforeach()
set(module_runs
    "load_dispose_cycles|$<TARGET_FILE:sfats_module>|--cycles|1000|--frames|10|--expect-state"
    "frames_idle|$<TARGET_FILE:sfats_module>|--cycles|2|--frames|5000|--state|idle|--expect-state"
    "frames_warning|$<TARGET_FILE:sfats_module>|--cycles|2|--frames|5000|--state|warning|--expect-state"
    "frames_braking|$<TARGET_FILE:sfats_module>|--cycles|2|--frames|5000|--state|braking|--expect-state"
    "pass_through|$<TARGET_FILE:pass_through_module>|--cycles|100|--frames|100")
# With the log file: at its default level (Error) no frame allocates; at Information
# neither do these steady frames, which write no line.
set(log_file_runs
    "log_file_error_braking|error|--cycles|2|--frames|5000|--state|braking|--expect-state"
    "log_file_information_braking|information|--cycles|2|--frames|5000|--state|braking|--expect-state")
foreach(run IN LISTS log_file_runs)
  string(REPLACE "|" ";" arguments "${run}")
  list(POP_FRONT arguments name level)
  list(JOIN arguments "|" arguments)
  list(APPEND module_runs
       "${name}|$<TARGET_FILE:sfats_module>|${arguments}|--file|${CMAKE_CURRENT_SOURCE_DIR}/hardening/log_file_${level}/PluginParameters.txt|--file|${PROJECT_SOURCE_DIR}/module/stop_pattern.txt")
endforeach()

find_program(SFATS_VALGRIND valgrind)
foreach(run IN LISTS module_runs)
  string(REPLACE "|" ";" arguments "${run}")
  list(POP_FRONT arguments name)
  if(NOT name MATCHES "^log_file_")
    list(APPEND arguments ${example_files})
  endif()
  add_test(NAME allocations.${name} COMMAND ${drive} ${arguments})
  set_tests_properties(allocations.${name} PROPERTIES LABELS allocations)
  if(SFATS_VALGRIND)
    add_test(NAME memcheck.${name}
             COMMAND ${SFATS_VALGRIND} --tool=memcheck --error-exitcode=99 --leak-check=full
                     --errors-for-leak-kinds=definite,indirect,possible --show-leak-kinds=definite,indirect,possible
                     --track-origins=yes --quiet ${drive} ${arguments})
    set_tests_properties(memcheck.${name} PROPERTIES LABELS memcheck TIMEOUT 300)
  endif()
endforeach()

# The simulator's shipped scenarios, end to end under memcheck: module, tool and train model.
if(SFATS_VALGRIND AND TARGET sfats-sim)
  file(GLOB memcheck_scenarios CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/scenarios/*.scenario)
  foreach(scenario IN LISTS memcheck_scenarios)
    get_filename_component(name ${scenario} NAME_WE)
    add_test(NAME memcheck.scenario_${name}
             COMMAND ${SFATS_VALGRIND} --tool=memcheck --error-exitcode=99 --leak-check=full
                     --errors-for-leak-kinds=definite,indirect,possible --show-leak-kinds=definite,indirect,possible
                     --quiet $<TARGET_FILE:sfats-sim> run ${scenario} --module $<TARGET_FILE:sfats_module>
                     --out ${PROJECT_BINARY_DIR}/memcheck-runs/${name} --quiet)
    set_tests_properties(memcheck.scenario_${name} PROPERTIES LABELS memcheck TIMEOUT 300)
  endforeach()
endif()
