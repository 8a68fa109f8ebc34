# The names of the 16 exports in ordinal order, read from the rows of ATS_HOST_INTERFACE
# (src/runtime/ats_host_interface.h), and the export files written from them: the .def
# file of the Windows modules and the version script of the native ones.
set(SFATS_HOST_INTERFACE ${PROJECT_SOURCE_DIR}/src/runtime/ats_host_interface.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SFATS_HOST_INTERFACE})
include(${CMAKE_CURRENT_LIST_DIR}/host_interface_names.cmake)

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
