# Every command and subcommand answers --help and --version with the project's version.
set(sfats_commands "sfats-host" "sfats-sim" "sfats-sim run" "sfats-sim check" "sfats-sim replay" "sfats-sim sweep" "sfats-sim suggest-table" "motor-noise-render" "motor-noise-tones")
if(TARGET sfats-drive)
  list(APPEND sfats_commands "sfats-drive")
endif()
foreach(command IN LISTS sfats_commands)
  string(REPLACE " " ";" words "${command}")
  list(POP_FRONT words program)
  string(REPLACE " " "_" test_name "${command}")
  add_test(NAME command_help.${test_name}
           COMMAND ${CMAKE_COMMAND} "-DCOMMAND=$<TARGET_FILE:${program}>;${words}" "-DNAME=${command}"
                   -DVERSION=${PROJECT_VERSION} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                   -P ${CMAKE_CURRENT_LIST_DIR}/answers_help.cmake)
  set_tests_properties(command_help.${test_name} PROPERTIES ENVIRONMENT "WINEDEBUG=-all")
endforeach()

# A module's own checker (the example module's) answers them too, under its own name.
if(TARGET example_module_check)
  add_test(NAME command_help.SfAtsExample-check
           COMMAND ${CMAKE_COMMAND} "-DCOMMAND=$<TARGET_FILE:example_module_check>" -DNAME=SfAtsExample-check
                   -DVERSION=${PROJECT_VERSION} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                   -P ${CMAKE_CURRENT_LIST_DIR}/answers_help.cmake)
  set_tests_properties(command_help.SfAtsExample-check PROPERTIES ENVIRONMENT "WINEDEBUG=-all")
endif()

# Every script answers --help with the comment at its top, without building or installing anything.
if(NOT WIN32)
  file(GLOB sfats_scripts ${PROJECT_SOURCE_DIR}/scripts/*)
  list(FILTER sfats_scripts EXCLUDE REGEX "\\.sh$")
  foreach(script IN LISTS sfats_scripts)
    get_filename_component(name ${script} NAME)
    add_test(NAME script_help.${name} COMMAND ${script} --help)
    set_tests_properties(script_help.${name} PROPERTIES PASS_REGULAR_EXPRESSION "^[A-Z][^\n]+\n" TIMEOUT 10)
  endforeach()
endif()

# suggest-table refuses a margin that would leave every row at 0 km/h, instead of writing such a table.
add_test(NAME suggest_table.margin_beyond_the_rows
         COMMAND sfats-sim suggest-table --deceleration 4 --margin 2000 --length 500
                 --out ${PROJECT_BINARY_DIR}/suggest-table-margin)
set_tests_properties(suggest_table.margin_beyond_the_rows PROPERTIES
                     PASS_REGULAR_EXPRESSION "--margin 2000.0 m leaves no row a distance to brake in"
                     ENVIRONMENT "WINEDEBUG=-all")
