# A drive of sfats-host through the recorder in front of the built module, then
# sfats-sim replay of the recording: equal with the recorded module, equal with
# the native module where given, a difference once a beacon number moves, a
# note for a cut recording, and the emergency brake when Recorder.txt names a
# missing module.
#   -DEMULATOR=<wine or empty> -DHOST=<sfats-host> -DSIM=<sfats-sim> -DRECORDER=<recorder module>
#   -DMODULE=<protection module> -DWORK=<scratch folder>
#   [-DNATIVE_SIM=<native sfats-sim> -DNATIVE_MODULE=<native SfAts.so>]
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/script_checks.cmake)

# A vehicle folder: the module as SfAts.dll with the shipped settings (or the given parameters).
function(module_folder folder module)
  file(MAKE_DIRECTORY ${folder})
  get_filename_component(settings ${MODULE} DIRECTORY)
  file(COPY_FILE ${module} ${folder}/SfAts.dll)
  file(COPY_FILE ${settings}/stop_pattern.txt ${folder}/stop_pattern.txt)
  file(COPY_FILE ${settings}/PluginParameters.txt ${folder}/PluginParameters.txt)
endfunction()

file(REMOVE_RECURSE ${WORK})
get_filename_component(recorder_name ${RECORDER} NAME)
set(vehicle ${WORK}/vehicle)
module_folder(${vehicle} ${MODULE})
file(COPY_FILE ${RECORDER} ${vehicle}/${recorder_name})
file(WRITE ${vehicle}/Recorder.txt "; the recorder drives the protection module beside it\nModule = SfAts.dll\n")

# 0.7 s of start-up, power, the cab feeding lines A4 and E4, a long-range beacon acknowledged with S, a
# chime stop, a short-range beacon.
set(drive --frames 400 --step 17 --print-every 100 --event 0:reverser=1 --event 8:power=4
          --event 100:panel=242,1 --event 100:panel=241,1
          --event 150:beacon=0,0,613.5,0 --event 170:keydown=S --event 178:keyup=S --event 190:keydown=A1
          --event 191:keyup=1 --event 230:horn=1 --event 300:beacon=1,0,0,0)
run(0 out ${EMULATOR} ${HOST} ${drive} ${vehicle}/${recorder_name})
expect("${out}" "Dispose: done")
# The elements by the names of the configuration that Recorder.txt's module reads; the warning is
# acknowledged, so only the short-range beacon brakes.
expect("${out}" "frame +100 +t=[^\n]* panel WhiteLamp\\(0\\)=0 RedLamp\\(1\\)=1 LineE4\\(241\\)=1 LineA4\\(242\\)=1 +sound Bell\\(0\\)=")
string(FIND "${out}" "overrides" first_override)
string(FIND "${out}" "frame   300  the module overrides the driver's handles: P0 B9 R1 (driver P4 B0 R1)" short_override)
math(EXPR offset "${first_override} - ${short_override}")
if(short_override EQUAL -1 OR NOT offset EQUAL 24)
  message(FATAL_ERROR "the module overrides the handles before the short-range beacon:\n${out}")
endif()
if(NOT EXISTS ${vehicle}/recording.sfrec)
  message(FATAL_ERROR "no recording.sfrec next to the recorder")
endif()

run(0 out ${EMULATOR} ${SIM} replay ${vehicle}/recording.sfrec --out ${WORK}/replay --quiet)
expect("${out}" "Equal: all 400 frames give the recorded results")
foreach(file timeline.txt frames.csv picture.svg)
  if(NOT EXISTS ${WORK}/replay/${file})
    message(FATAL_ERROR "the replay wrote no ${file}")
  endif()
endforeach()
file(READ ${WORK}/replay/timeline.txt timeline)
expect("${timeline}" "^Recording: [^\n]*recording\.sfrec\n")
expect("${timeline}" "beacon type 0 \\(Long\\) signal=0 distance=613\\.5")
expect("${timeline}" "  Long: warning; hold S while line A4 is live within 5 s to acknowledge\n")
expect("${timeline}" "panel element 242 \\(LineA4\\) = 1 \\(written by the host\\)")
expect("${timeline}" "bell off \\(acknowledged with S\\)")
if(timeline MATCHES "expect\\]")
  message(FATAL_ERROR "the replay's timeline speaks of a scenario's expectations:\n${timeline}")
endif()
file(READ ${WORK}/replay/differences.csv differences)
if(NOT differences MATCHES "^output,kind,element,name,first_frame,[^\n]*\n$")
  message(FATAL_ERROR "differences.csv of an equal replay holds more than its header:\n${differences}")
endif()
file(STRINGS ${WORK}/replay/frames.csv rows)
list(LENGTH rows row_count)
if(NOT row_count EQUAL 401)
  message(FATAL_ERROR "frames.csv has ${row_count} lines, not a header and 400 frames")
endif()

if(NATIVE_SIM)
  module_folder(${WORK}/native ${NATIVE_MODULE})
  run(0 out ${NATIVE_SIM} replay ${vehicle}/recording.sfrec --module ${WORK}/native/SfAts.dll --out ${WORK}/native-replay --quiet)
  expect("${out}" "Equal: all 400 frames give the recorded results")
endif()

# The long-range beacon's number moved from 0 to 7: the protection no longer warns in frame 151.
module_folder(${WORK}/moved ${MODULE})
file(WRITE ${WORK}/moved/PluginParameters.txt "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\nLong = 7\n")
run(1 out ${EMULATOR} ${SIM} replay ${vehicle}/recording.sfrec --module ${WORK}/moved/SfAts.dll --out ${WORK}/moved-replay --quiet)
expect("${out}" "First difference: frame 151 at 2\\.550 s, [0-9.]+ m: panel element 0 \\(WhiteLamp\\) recorded 0, now 1")
expect("${out}" "Differing frames: [0-9]+ of 400")

# The worked example of docs/recording.md: the same change as a configuration folder of its own, tried
# on the recorded module with --configuration; the summary names the output and the count.
set(changed ${WORK}/changed)
file(MAKE_DIRECTORY ${changed})
get_filename_component(settings ${MODULE} DIRECTORY)
file(COPY_FILE ${settings}/stop_pattern.txt ${changed}/stop_pattern.txt)
file(WRITE ${changed}/PluginParameters.txt "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\nLong = 7\n")
run(1 out ${EMULATOR} ${SIM} replay ${vehicle}/recording.sfrec --configuration ${changed} --out ${WORK}/changed-replay --quiet)
expect("${out}" "First difference: frame 151 at 2\\.550 s, [0-9.]+ m: panel element 0 \\(WhiteLamp\\) recorded 0, now 1")
expect("${out}" "\n  panel element 0 \\(WhiteLamp\\): 0 recorded, 1 now; from frame 151 at 2\\.550 s, [0-9.]+ m; [0-9]+ frames\n")
expect("${out}" "\n  sound element 0 \\(Bell\\): PlayLooping recorded, Stop now; from frame 151 ")
file(READ ${WORK}/changed-replay/differences.csv differences)
expect("${differences}" "\npanel element 0 \\(WhiteLamp\\),panel,0,WhiteLamp,151,2\\.550,")
file(READ ${WORK}/changed-replay/timeline.txt timeline)
expect("${timeline}" "difference from the recording starts: panel element 0 \\(WhiteLamp\\): 0 recorded, 1 now")
expect("${timeline}" "Replayed with a copy of [^\n]*SfAts\\.dll in a copy of the configuration [^\n]*changed")
if(NOT EXISTS ${WORK}/changed-replay/module/SfAts.dll OR EXISTS ${changed}/SfAts.dll)
  message(FATAL_ERROR "--configuration did not replay a copy of the module in a copy of the folder")
endif()
file(READ ${WORK}/changed-replay/picture.svg picture)
expect("${picture}" "first difference: panel element 0 \\(WhiteLamp\\)")
run(2 out ${EMULATOR} ${SIM} replay ${vehicle}/recording.sfrec --configuration ${WORK}/no-such-folder --out ${WORK}/no-replay)
expect("${out}" "The configuration folder does not exist: [^\n]*no-such-folder")
if(NATIVE_SIM)
  run(1 out ${NATIVE_SIM} replay ${vehicle}/recording.sfrec --module ${NATIVE_MODULE} --configuration ${changed}
      --out ${WORK}/native-changed-replay --quiet)
  expect("${out}" "\n  panel element 0 \\(WhiteLamp\\): 0 recorded, 1 now; from frame 151 at 2\\.550 s, [0-9.]+ m; [0-9]+ frames\n")
endif()

# A recording cut short inside its last (here its only) chunk: the replay ends there with a note.
file(SIZE ${vehicle}/recording.sfrec size)
math(EXPR keep "${size} - 100")
execute_process(COMMAND head -c ${keep} ${vehicle}/recording.sfrec OUTPUT_FILE ${WORK}/cut.sfrec)
run(0 out ${EMULATOR} ${SIM} replay ${WORK}/cut.sfrec --out ${WORK}/cut-replay --quiet)
expect("${out}" "Note: the replay ends after frame 0: the recording's last chunk is damaged at byte [0-9]+: the file ends inside a chunk")

# Recorder.txt names a module that is not there: the drive goes on, every frame brakes.
set(missing ${WORK}/missing)
file(MAKE_DIRECTORY ${missing})
file(COPY_FILE ${RECORDER} ${missing}/${recorder_name})
file(WRITE ${missing}/Recorder.txt "Module = Missing.dll\n")
run(0 out ${EMULATOR} ${HOST} --frames 30 --print-every 10 --event 0:reverser=1 --event 2:power=3 ${missing}/${recorder_name})
expect("${out}" "frame +29 .*handles P0 B9 R1")
