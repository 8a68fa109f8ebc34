cmake_minimum_required(VERSION 3.25)
# Checks that a command answers --help and --version (run by CTest with cmake -P):
# both exit with 0 and print to standard output; --version prints exactly
# "<NAME> <VERSION>", and --help a usage that mentions --version.
#   -DCOMMAND=<program>[;<subcommand>] -DNAME=<name shown> -DVERSION=<x.y.z> [-DEMULATOR=<wine>]
foreach(question --help --version)
  execute_process(COMMAND ${EMULATOR} ${COMMAND} ${question}
                  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status)
  string(REPLACE "\r\n" "\n" output "${output}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NAME} ${question} exited with ${status}: ${error}")
  endif()
  if(question STREQUAL "--version" AND NOT output STREQUAL "${NAME} ${VERSION}\n")
    message(FATAL_ERROR "${NAME} --version printed '${output}' instead of '${NAME} ${VERSION}'")
  endif()
  if(question STREQUAL "--help" AND NOT output MATCHES "^[Uu]sage:.*--version")
    message(FATAL_ERROR "${NAME} --help printed no usage naming --version:\n${output}")
  endif()
endforeach()
