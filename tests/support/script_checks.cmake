# Helpers of the test scripts that CTest runs with cmake -P.

# run(<expected exit code> <output variable> <command>...): runs the command, fails unless it exits with
# the expected code, and hands back its standard output and error together.
function(run expected_code output_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL expected_code)
    message(FATAL_ERROR "exit ${code}, expected ${expected_code}: ${ARGN}\n${out}\n${err}")
  endif()
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

# expect(<text> <pattern>): fails unless the text matches the pattern.
function(expect text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected '${pattern}' in:\n${text}")
  endif()
endfunction()
