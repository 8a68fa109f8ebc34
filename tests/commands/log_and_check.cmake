# The module's log file through the tools, as an author meets it: sfats-host
# drives the module with LogFilePath set and the log names why the train
# braked (an unacknowledged warning with line A4 dead, a reset refused with
# line E4 dead, a beacon type no kind answers to); then sfats-sim check and
# replay run the module on the same folder and leave that log as it is; and
# check fails on a misspelt key.
#   -DEMULATOR=<wine or empty> -DHOST=<sfats-host> -DSIM=<sfats-sim> -DRECORDER=<recorder module>
#   -DMODULE=<protection module> -DWORK=<scratch folder>
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/script_checks.cmake)

function(expect_once text pattern)
  # A ";" in a match would split the list of matches.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE ";" "," pattern "${pattern}")
  string(REGEX MATCHALL "${pattern}" found "${text}")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected '${pattern}' once, found it ${count} times in:\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(vehicle ${WORK}/vehicle)
file(MAKE_DIRECTORY ${vehicle})
get_filename_component(settings ${MODULE} DIRECTORY)
file(COPY_FILE ${MODULE} ${vehicle}/SfAts.dll)
file(COPY_FILE ${settings}/stop_pattern.txt ${vehicle}/stop_pattern.txt)
set(parameters "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\nLogFilePath = SfAts.log\nLogLevel = Information\n")
file(WRITE ${vehicle}/PluginParameters.txt "${parameters}")

# sfats-host leaves every panel line at 0: lines A4 and E4 are dead. 20 ms frames, the start-up over by frame 100.
set(start --frames 500 --print-every 100 --event 0:reverser=1)

# A long-range beacon nobody acknowledges: the brake after 5 s, with the hint at line A4.
run(0 out ${EMULATOR} ${HOST} ${start} --event 150:beacon=0,0,0,0 ${vehicle}/SfAts.dll)
file(READ ${vehicle}/SfAts.log log)
expect_once("${log}" "Information: SfAts: EmergencyBrake: the warning of the Long beacon \\(type 0\\) at [0-9.]+ m was not acknowledged within 5000 ms; line A4 \\(panel element 242\\) was never live during the warning: it may be dead")
expect("${log}" "Information: TypeSController: URTimer: 50[0-9.]+, EmR=true[\r\n]+Information: SfAts: EmergencyBrake")

# The reset pressed while line E4 is dead: refused, once for the press.
run(0 out ${EMULATOR} ${HOST} ${start} --event 150:beacon=1,0,0,0 --event 200:keydown=3 --event 260:keyup=3 ${vehicle}/SfAts.dll)
file(READ ${vehicle}/SfAts.log log)
expect_once("${log}" "Information: SfAts: ResetRefused: B1 is pressed while line E4 \\(panel element 241\\) is dead: the emergency brake stays on")

# A beacon of a type that no kind answers to.
run(0 out ${EMULATOR} ${HOST} ${start} --event 150:beacon=7,0,0,0 ${vehicle}/SfAts.dll)
file(READ ${vehicle}/SfAts.log log)
expect_once("${log}" "Information: SfAts: UnknownBeacon: the beacon type 7 at [0-9.]+ m matches no beacon kind, so it has no effect")

# check on the folder: the log of the drive stays as it is, to the byte and to the second.
file(TIMESTAMP ${vehicle}/SfAts.log before_time "%s")
file(SHA256 ${vehicle}/SfAts.log before_sum)
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
run(0 out ${EMULATOR} ${SIM} check ${vehicle})
file(TIMESTAMP ${vehicle}/SfAts.log after_time "%s")
file(SHA256 ${vehicle}/SfAts.log after_sum)
if(NOT before_sum STREQUAL after_sum OR NOT before_time STREQUAL after_time)
  message(FATAL_ERROR "sfats-sim check changed the log of the drive:\n${out}")
endif()

# A misspelt key leaves type-3 beacons without effect: an error, exit 1.
file(WRITE ${vehicle}/PluginParameters.txt "${parameters}Lnog = 3\n")
run(1 out ${EMULATOR} ${SIM} check ${vehicle})
expect("${out}" "error: +PluginParameters.txt:5: \\[SfAts.dll\\] Lnog: the module reads no key of this name")
file(WRITE ${vehicle}/PluginParameters.txt "${parameters}")

# A drive through the recorder, replayed: the replay's log goes into its own folder.
get_filename_component(recorder_name ${RECORDER} NAME)
file(COPY_FILE ${RECORDER} ${vehicle}/${recorder_name})
file(WRITE ${vehicle}/Recorder.txt "Module = SfAts.dll\n")
run(0 out ${EMULATOR} ${HOST} ${start} --event 150:beacon=7,0,0,0 ${vehicle}/${recorder_name})
file(SHA256 ${vehicle}/SfAts.log before_sum)
run(0 out ${EMULATOR} ${SIM} replay ${vehicle}/recording.sfrec --out ${WORK}/replay --quiet)
expect("${out}" "Equal: all 500 frames give the recorded results")
file(SHA256 ${vehicle}/SfAts.log after_sum)
if(NOT before_sum STREQUAL after_sum)
  message(FATAL_ERROR "sfats-sim replay changed the log of the drive:\n${out}")
endif()
file(READ ${WORK}/replay/SfAts.log log)
expect_once("${log}" "Information: SfAts: UnknownBeacon: the beacon type 7")

# With Recorder.txt the folder is a recorder folder: the recorder's settings, then the module's; the
# module's own log lines only with --verbose.
run(0 out ${EMULATOR} ${SIM} check ${vehicle})
expect("${out}" "^Recorder folder: [^\n]*vehicle \\(Recorder.txt read as UTF-8")
expect("${out}" "\nModule: +[^\n]*SfAts.dll, checked below\n")
expect("${out}" "\nModule folder: ")
if(out MATCHES "The module's log at Load")
  message(FATAL_ERROR "check without --verbose shows the module's log:\n${out}")
endif()
run(0 out ${EMULATOR} ${SIM} check --verbose ${vehicle})
expect("${out}" "The module's log at Load:\n  Information: Called: Load\\(\\)")

