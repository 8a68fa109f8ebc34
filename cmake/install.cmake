# What `cmake --install` puts into the prefix, and scripts/package into each
# package: a folder to copy into a vehicle (the module with its sample
# configuration), the tools, the docs and the shipped scenarios.
#
#   module/      SfAts.dll (SfAts.so natively), PluginParameters.txt, stop_pattern.txt
#   tools/       sfats-sim (simulator and checker), sfats-host
#   README.md, LICENSE, CHANGES.md, docs/*.md with their pictures
#   THIRD-PARTY-NOTICES  the license of the plotting library inside sfats-sim (tools/report)
#   scenarios/   the shipped scenarios with their configuration
#   recorder/    SfAtsRecorder.dll (.so natively) and a Recorder.txt that drives the module beside it
# sfats-sim finds module/ beside tools/ as its default module.
install(FILES $<TARGET_FILE:sfats_module> DESTINATION module)
install(FILES module/release/PluginParameters.txt module/release/stop_pattern.txt DESTINATION module)
install(TARGETS sfats-sim sfats-host RUNTIME DESTINATION tools)
file(GLOB sfats_docs ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png ${PROJECT_SOURCE_DIR}/docs/*.svg)
install(FILES README.md LICENSE CHANGES.md ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES DESTINATION .)
install(FILES ${sfats_docs} DESTINATION docs)
install(DIRECTORY examples/scenarios/ DESTINATION scenarios)

# The recorder (docs/recording.md), with settings that name the module of this build.
install(FILES $<TARGET_FILE:recorder_module> DESTINATION recorder)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/release/Recorder.txt CONTENT
"; Settings of the recorder (docs/recording.md). Put SfAtsRecorder beside the
; protection module, with this file, and point the host to the recorder.
Module = $<TARGET_FILE_NAME:sfats_module>
; Recording = recording.sfrec   ; beside the recorder unless a path says otherwise
")
install(FILES ${PROJECT_BINARY_DIR}/release/Recorder.txt DESTINATION recorder)
