# The layers' boundaries: a source of a layer compiled with that layer's include folders (those
# of its library and of the layers it links) may include the headers of the layers below it,
# and fails to compile on a header of a layer above or beside it. Each row: the layer's library,
# the header, and whether it compiles.
set(layer_include_cases
    "sfats_base              platform/ats_error.hpp                compiles"
    "sfats_runtime           parameter_files/ats_parser.hpp        compiles"
    "sfats_protection        runtime/ats_simulation_environment.hpp compiles"
    "sfats_motor_noise       parameter_files/ats_table.hpp         compiles"
    "sfats_recording         host/host_module.hpp                  compiles"
    "sfats_platform          base/ats_debug.hpp                    refused"
    "sfats_base              parameter_files/ats_storage.hpp       refused"
    "sfats_parameter_files   runtime/ats_plugin_parameters.hpp     refused"
    "sfats_parameter_files   runtime/ats_io_array.hpp              refused"
    "sfats_runtime           protection/sf_ats.hpp                 refused"
    "sfats_runtime           recording/recorder.hpp                refused"
    "sfats_motor_noise       runtime/ats_core.hpp                  refused"
    "sfats_protection        motor_noise/ats_motor_noise.hpp       refused"
    "sfats_signal_processing platform/file_system.hpp              refused"
    "sfats_host_module       recording/recorder.hpp                refused")
foreach(row IN LISTS layer_include_cases)
  string(REGEX REPLACE " +" ";" row "${row}")
  list(GET row 0 layer)
  list(GET row 1 header)
  list(GET row 2 expected)
  string(REGEX REPLACE "[/.]" "_" probe "${layer}.${header}")
  add_test(NAME layers.${layer}.${header}
           COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DSOURCES=${PROJECT_SOURCE_DIR}/src -DHEADER=${header} -DEXPECTED=${expected}
                   -DPROBE=${CMAKE_CURRENT_BINARY_DIR}/layer_probes/${probe}.cpp
                   "-DINCLUDES=$<JOIN:$<TARGET_PROPERTY:${layer},INCLUDE_DIRECTORIES>,|>"
                   -P ${CMAKE_CURRENT_LIST_DIR}/compile_include.cmake)
endforeach()
