# The differential probe: what the module takes from each case of the corpus in
# tests/differential/corpus. scripts/differential runs it natively and, built
# for 32-bit Windows, under Wine, and compares the two reports.
add_executable(corpus_probe ${CMAKE_CURRENT_SOURCE_DIR}/differential/corpus_probe.cpp
                            ${PROJECT_SOURCE_DIR}/module/sf_ats_behaviours.cpp)
target_link_libraries(corpus_probe PRIVATE sfats_system)
set_target_properties(corpus_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
