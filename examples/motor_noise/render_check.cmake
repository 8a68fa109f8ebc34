# Renders 2.5 s of the example run at 8000 Hz mono and checks the file.
execute_process(COMMAND ${RENDER} MotorNoise.txt Sound.txt Motor ${OUTPUT} --csv run.csv --column speed
                        --time-column time --ratio-column ratio --seconds 2.5 --rate 8000 --channels 1
                WORKING_DIRECTORY ${EXAMPLE} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "motor-noise-render failed: ${errors}")
endif()
file(SIZE ${OUTPUT} size)
if(NOT size EQUAL 40044)  # 44-byte header, 2.5 s x 8000 Hz x 2 bytes
  message(FATAL_ERROR "unexpected size ${size} of ${OUTPUT}")
endif()
if(NOT errors MATCHES "2.50 s of sound, 4 tracks")
  message(FATAL_ERROR "unexpected summary: ${errors}")
endif()

# A section that the sound list does not have is reported with the file's name.
execute_process(COMMAND ${RENDER} MotorNoise.txt Sound.txt Nothing ${OUTPUT} --ramp 0:10:1
                WORKING_DIRECTORY ${EXAMPLE} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(result EQUAL 0 OR NOT errors MATCHES "Sound.txt: The section '\\[nothing\\]' does not exist.")
  message(FATAL_ERROR "missing section not reported: ${result} ${errors}")
endif()
