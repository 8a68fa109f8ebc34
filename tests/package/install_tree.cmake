cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh folder, as `cmake --install` does for a user,
# and checks the tree (run by CTest with cmake -P): the module folder with its
# sample configuration, the tools, the docs and the scenarios are there, the
# installed checker finds nothing in the installed module folder (check
# --strict), and the installed simulator runs a shipped scenario with its
# default module, the installed one.
#   -DBUILD=<binary dir> -DPREFIX=<folder> -DMODULE=<SfAts.dll|SfAts.so> -DSUFFIX=<.dll|.so> -DEXE=<.exe or empty>
#   [-DEMULATOR=wine]
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} failed")
endif()
foreach(file module/${MODULE} module/PluginParameters.txt module/stop_pattern.txt tools/sfats-sim${EXE}
             tools/sfats-host${EXE} README.md LICENSE CHANGES.md THIRD-PARTY-NOTICES docs/configuration.md docs/installing.md docs/behaviours.md
             scenarios/long_beacon.scenario scenarios/PluginParameters.txt recorder/SfAtsRecorder${SUFFIX}
             recorder/Recorder.txt)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "the installed tree has no ${file}")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${EMULATOR} ${ARGN} WORKING_DIRECTORY ${PREFIX}
                  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} exited with ${status}:\n${output}\n${error}")
  endif()
endfunction()
run(tools/sfats-sim${EXE} check --strict module)
run(tools/sfats-sim${EXE} run scenarios/long_beacon.scenario --out ${PREFIX}-run --quiet)

# docs/installing.md's layout: a vehicle folder holding the module, its settings, a scenario beside them and
# the recorder with a recording; the run drives the folder's module without --module, and with it.
set(ats ${PREFIX}-vehicle/ats)
file(REMOVE_RECURSE ${PREFIX}-vehicle)
file(COPY ${PREFIX}/module/ DESTINATION ${ats})
file(COPY ${PREFIX}/scenarios/long_beacon.scenario ${PREFIX}/recorder/SfAtsRecorder${SUFFIX} ${PREFIX}/recorder/Recorder.txt
     DESTINATION ${ats})
file(WRITE ${ats}/recording.sfrec "a recording")
foreach(module_option "" "--module;${ats}/${MODULE}")
  execute_process(COMMAND ${EMULATOR} ${PREFIX}/tools/sfats-sim${EXE} run ${ats}/long_beacon.scenario ${module_option}
                          --out ${PREFIX}-vehicle/out --quiet
                  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the installing.md layout does not run (${module_option}): exit ${status}\n${output}\n${error}")
  endif()
  file(READ ${PREFIX}-vehicle/out/timeline.txt timeline)
  if(NOT timeline MATCHES "\nModule: +[^\n]*ats[/\\]${MODULE} ")
    message(FATAL_ERROR "the run did not drive the folder's module (${module_option}):\n${timeline}")
  endif()
  foreach(left_out SfAtsRecorder${SUFFIX} recording.sfrec)
    if(EXISTS ${PREFIX}-vehicle/out/module/${left_out})
      message(FATAL_ERROR "the run copied ${left_out} with the configuration")
    endif()
  endforeach()
endforeach()

# The recorder's settings name the module of this build.
file(READ ${PREFIX}/recorder/Recorder.txt recorder_settings)
if(NOT recorder_settings MATCHES "\nModule = ${MODULE}\n")
  message(FATAL_ERROR "recorder/Recorder.txt does not name ${MODULE}:\n${recorder_settings}")
endif()
