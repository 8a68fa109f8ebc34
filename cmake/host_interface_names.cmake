# SFATS_EXPORTS: the names of the 16 exports in ordinal order, read from the rows of ATS_HOST_INTERFACE in
# the header SFATS_HOST_INTERFACE names. Included by cmake/host_interface.cmake when CMake configures, and by
# scripts run with cmake -P that check a built module (tests/module/check_module_binary.cmake).
file(READ ${SFATS_HOST_INTERFACE} header)
# A row starts a line; its name ends at the first comma after the ordinal.
string(REGEX MATCHALL "\n[ \t]*X\\([0-9]+, [A-Za-z]+," rows "${header}")
set(SFATS_EXPORTS)
set(expected 1)
foreach(row IN LISTS rows)
  string(REGEX MATCH "X\\(([0-9]+), ([A-Za-z]+)," _ "${row}")
  if(NOT CMAKE_MATCH_1 EQUAL expected)
    message(FATAL_ERROR "${SFATS_HOST_INTERFACE}: ${CMAKE_MATCH_2} has ordinal ${CMAKE_MATCH_1} instead of ${expected}")
  endif()
  list(APPEND SFATS_EXPORTS ${CMAKE_MATCH_2})
  math(EXPR expected "${expected} + 1")
endforeach()
list(LENGTH SFATS_EXPORTS count)
if(NOT count EQUAL 16)
  message(FATAL_ERROR "${SFATS_HOST_INTERFACE}: ${count} rows instead of 16")
endif()
