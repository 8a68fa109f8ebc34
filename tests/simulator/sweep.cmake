cmake_minimum_required(VERSION 3.25)
# A sweep's points against the same scenarios run alone (run by CTest with cmake -P):
# every point of the fixture fails, so every run folder is kept; each kept scenario
# is then run by a fresh sfats-sim, whose frames, picture and timeline must equal the
# point's (the timeline but for the lines that name the scenario and module paths, and the
# module's decision lines, which a run alone takes from the module's log and a sweep's
# points on several threads cannot).
# The sweep again on one worker must give the same sweep.csv.
#   -DSIM=<sfats-sim> -DMODULE=<module> -DSWEEP=<sweep file> -DOUT=<folder> [-DEMULATOR=<wine>]
file(REMOVE_RECURSE ${OUT})
foreach(jobs 3 1)
  execute_process(COMMAND ${EMULATOR} ${SIM} sweep ${SWEEP} --module ${MODULE} --out ${OUT}/sweep${jobs} --jobs ${jobs}
                  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "the sweep on ${jobs} workers exited with ${status}, not 1:\n${output}${error}")
  endif()
endforeach()
file(READ ${OUT}/sweep3/sweep.csv three)
file(READ ${OUT}/sweep1/sweep.csv one)
if(NOT three STREQUAL one)
  message(FATAL_ERROR "sweep.csv on 3 workers differs from sweep.csv on 1 worker")
endif()

function(read_lines path variable)
  file(READ ${path} text)
  # Whole lines, whatever they hold (a decision line holds semicolons, which split a CMake list).
  string(REGEX REPLACE "(^|\n)(Scenario:|Run as:)[^\n]*" "" text "${text}")
  string(REGEX REPLACE "\n[^\n]* module's log: [^\n]*" "" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB scenarios ${OUT}/sweep3/points/*/*.scenario)
list(LENGTH scenarios count)
if(count LESS 16)
  message(FATAL_ERROR "expected 16 kept points, found ${count}")
endif()
foreach(scenario IN LISTS scenarios)
  get_filename_component(point ${scenario} DIRECTORY)
  get_filename_component(name ${scenario} NAME_WE)
  execute_process(COMMAND ${EMULATOR} ${SIM} run ${scenario} --out ${OUT}/alone/${name} --quiet
                  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "${name} run alone exited with ${status}, not 1:\n${output}${error}")
  endif()
  foreach(file frames.csv picture.svg)
    file(READ ${point}/${file} in_sweep)
    file(READ ${OUT}/alone/${name}/${file} alone)
    if(NOT in_sweep STREQUAL alone)
      message(FATAL_ERROR "${name}: ${file} of the sweep's point differs from the run alone")
    endif()
  endforeach()
  read_lines(${point}/timeline.txt in_sweep)
  read_lines(${OUT}/alone/${name}/timeline.txt alone)
  if(NOT in_sweep STREQUAL alone)
    message(FATAL_ERROR "${name}: the timeline of the sweep's point differs from the run alone")
  endif()
endforeach()
message(STATUS "${count} points equal their runs alone")
