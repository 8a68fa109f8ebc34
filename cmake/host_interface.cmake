# The names of the 16 exports in ordinal order, read from the rows of ATS_HOST_INTERFACE
# (src/runtime/ats_host_interface.h), and the export files written from them: the .def
# file of the Windows modules and the version script of the native ones.
set(SFATS_HOST_INTERFACE ${PROJECT_SOURCE_DIR}/src/runtime/ats_host_interface.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SFATS_HOST_INTERFACE})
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

# Cached, as SFATS_MODULE_DIR, so that sfats_add_module works from any folder.
set(SFATS_EXPORT_FILES ${PROJECT_BINARY_DIR}/export_files CACHE INTERNAL "")
set(def "EXPORTS\n")
set(ordinal 1)
foreach(name IN LISTS SFATS_EXPORTS)
  string(APPEND def "    ${name} @${ordinal}\n")
  math(EXPR ordinal "${ordinal} + 1")
endforeach()
list(JOIN SFATS_EXPORTS "; " names)
# file(CONFIGURE) rewrites a file only when its text changes, so the modules relink only then.
file(CONFIGURE OUTPUT ${SFATS_EXPORT_FILES}/SfAts.def CONTENT "${def}")
file(CONFIGURE OUTPUT ${SFATS_EXPORT_FILES}/exports.map CONTENT "{\n  global:\n    ${names};\n  local: *;\n};\n")
