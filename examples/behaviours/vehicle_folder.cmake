cmake_minimum_required(VERSION 3.25)
# The example module as an author ships it (run by CTest with cmake -P): installed with its
# checker, copied into a vehicle's folder with the settings and scenario of
# examples/behaviours/scenario, checked there by its own checker (--strict: no warning for the keys of its
# own behaviours), and run there by the simulator under the vehicle's own module name, without --module.
# The shipped module's checker, asked about it, names the module's own checker.
#   -DBUILD=<binary dir> -DPREFIX=<folder> -DSIM=<sfats-sim> -DMODULE=<SfAtsExample.dll|SfAtsExample.so>
#   -DEXE=<.exe or empty> -DSOURCE=<examples/behaviours/scenario> [-DEMULATOR=wine]
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}/install --component example
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --component example failed")
endif()
set(installed ${PREFIX}/install/example)
foreach(file ${MODULE} SfAtsExample-check${EXE})
  if(NOT EXISTS ${installed}/${file})
    message(FATAL_ERROR "the example component installs no ${file} beside the module")
  endif()
endforeach()

set(ats ${PREFIX}/vehicle/ats)
file(MAKE_DIRECTORY ${ats})
file(COPY ${installed}/${MODULE} DESTINATION ${ats})
file(GLOB configuration ${SOURCE}/*)
file(COPY ${configuration} DESTINATION ${ats})

function(run expected_status)
  execute_process(COMMAND ${EMULATOR} ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "${ARGN} exited with ${status}, not ${expected_status}:\n${output}\n${error}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

run(0 ${installed}/SfAtsExample-check${EXE} --strict ${ats})
if(NOT output MATCHES "read as SfAtsExample\\.dll" OR NOT output MATCHES "Result: 0 errors, 0 warnings")
  message(FATAL_ERROR "the example's own checker did not check [SfAtsExample.dll] cleanly:\n${output}")
endif()

# The shipped module's checker does not know SpeedSmootherTimeConstant, and says whose checker does.
run(1 ${SIM} check --strict --module SfAtsExample.dll ${ats})
if(NOT output MATCHES "check with its own checker, SfAtsExample-check")
  message(FATAL_ERROR "sfats-sim check does not name the module's own checker:\n${output}")
endif()

run(0 ${SIM} run ${ats}/cab_lines.scenario --as SfAtsExample.dll --out ${PREFIX}/out --quiet)
file(READ ${PREFIX}/out/timeline.txt timeline)
if(NOT timeline MATCHES "\nModule: +[^\n]*ats[/\\]${MODULE} \\(${MODULE} in the configuration folder\\)"
   OR NOT timeline MATCHES "\nRun as: +[^\n]*module[/\\]SfAtsExample\\.dll\n")
  message(FATAL_ERROR "the run did not drive the vehicle folder's module as SfAtsExample.dll:\n${timeline}")
endif()
if(timeline MATCHES "reads no key")
  message(FATAL_ERROR "the run reports a key of the example's behaviours as not read:\n${timeline}")
endif()
