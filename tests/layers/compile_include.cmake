# cmake -DCOMPILER=<c++> -DSOURCES=<src> -DHEADER=<folder/file> -DEXPECTED=compiles|refused -DPROBE=<source to write>
#       -DINCLUDES=<folder>|<folder>... -P compile_include.cmake
# Compiles a source that includes HEADER, seeing only the given folders, and checks that it
# compiles or that it fails for want of that header (not for another reason).
if(NOT EXISTS ${SOURCES}/${HEADER})
  message(FATAL_ERROR "${SOURCES}/${HEADER} does not exist: the case shows nothing")
endif()
file(WRITE ${PROBE} "#include \"${HEADER}\"\n")
string(REPLACE "|" ";" folders "${INCLUDES}")
set(include_flags)
foreach(folder IN LISTS folders)
  list(APPEND include_flags -I${folder})
endforeach()
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${include_flags} ${PROBE}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REPLACE "." "\\." header_pattern "${HEADER}")
if(EXPECTED STREQUAL "compiles" AND NOT result EQUAL 0)
  message(FATAL_ERROR "${HEADER} does not compile with ${INCLUDES}:\n${output}")
elseif(EXPECTED STREQUAL "refused")
  if(result EQUAL 0)
    message(FATAL_ERROR "${HEADER} compiles with ${INCLUDES}, though its layer may not use it")
  elseif(NOT output MATCHES "${header_pattern}: No such file|'${header_pattern}' file not found")
    message(FATAL_ERROR "${HEADER} fails to compile for another reason than its absence:\n${output}")
  endif()
endif()
