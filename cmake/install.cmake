# What `cmake --install` puts into the prefix, and scripts/package into each
# package: a folder to copy into a vehicle (the module with its sample
# configuration), the tools, the docs and the shipped scenarios.
#
#   module/      SfAts.dll (SfAts.so natively), PluginParameters.txt, stop_pattern.txt
#   recorder/    SfAtsRecorder.dll (.so natively) and its Recorder.txt, to put beside the module
#   tools/       sfats-sim (simulator and checker), sfats-host
#   README.md, docs/*.md
#   scenarios/   the shipped scenarios with their configuration
# sfats-sim finds module/ beside tools/ as its default module.
install(FILES $<TARGET_FILE:sfats_module> DESTINATION module)
install(FILES module/release/PluginParameters.txt module/release/stop_pattern.txt DESTINATION module)
install(TARGETS sfats-sim sfats-host RUNTIME DESTINATION tools)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/recorder/Recorder.txt
     CONTENT "; The recorder drives the protection module beside it and records the drive (docs/recording.md).\nModule = $<TARGET_FILE_NAME:sfats_module>\nRecording = recording.sfrec\n")
install(FILES $<TARGET_FILE:recorder_module> ${PROJECT_BINARY_DIR}/recorder/Recorder.txt DESTINATION recorder)
file(GLOB sfats_docs ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES README.md DESTINATION .)
install(FILES ${sfats_docs} DESTINATION docs)
install(DIRECTORY examples/scenarios/ DESTINATION scenarios)
