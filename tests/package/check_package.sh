#!/usr/bin/env bash
# Checks a win32 package as a user receives it (run by scripts/test after
# scripts/package): unpacks it into a fresh folder and, under Wine,
#   - checks the packaged module folder with the packaged checker (check --strict),
#   - runs a shipped scenario with the packaged simulator against the packaged DLL,
#   - runs one in docs/installing.md's layout: the scenario beside the DLL and its settings in a vehicle
#     folder that also holds the recorder and a recording, without --module and with it,
#   - runs the export-level tests (tests/module, built by the win32 preset) against the packaged DLL,
#   - checks the DLL files (the module and the recorder): exactly the 16 exports by name and ordinal,
#     only system DLLs imported, Elapse popping 52 bytes; and the module's size of at most 1 MB.
#
#   tests/package/check_package.sh dist/SfAts-<version>-win32.zip
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/env.sh
package=$(realpath "$1")
name=$(basename "$package" .zip)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cmake -E tar xf "$package")
folder=$scratch/$name
[ -f "$folder/module/SfAts.dll" ] || { echo "check_package: no module/SfAts.dll in $package" >&2; exit 1; }
grep -q "MIT License" "$folder/THIRD-PARTY-NOTICES" ||
  { echo "check_package: no THIRD-PARTY-NOTICES with the plotting library's license in $package" >&2; exit 1; }

echo "== package test: check --strict on the packaged module folder"
(cd "$folder" && wine tools/sfats-sim.exe check --strict module)

echo "== package test: a shipped scenario against the packaged DLL"
(cd "$folder" && wine tools/sfats-sim.exe run scenarios/long_beacon.scenario --module module/SfAts.dll \
   --out "$scratch/run" --quiet)
grep -q "SfAtsReport.showRun" "$scratch/run/report.html" ||
  { echo "check_package: the packaged simulator wrote no report page" >&2; exit 1; }

echo "== package test: the layout of docs/installing.md"
ats=$scratch/vehicle/ats
mkdir -p "$ats"
cp "$folder"/module/* "$folder/scenarios/long_beacon.scenario" "$folder"/recorder/* "$ats/"
echo "a recording" > "$ats/recording.sfrec"
for module_option in "" "--module $ats/SfAts.dll"; do
  # shellcheck disable=SC2086
  (cd "$folder" && wine tools/sfats-sim.exe run "$ats/long_beacon.scenario" $module_option --out "$scratch/vehicle-run" --quiet)
  grep -q "^Module: .*ats.SfAts.dll " "$scratch/vehicle-run/timeline.txt" ||
    { echo "check_package: the run did not drive the vehicle folder's SfAts.dll ($module_option)" >&2; exit 1; }
  for left_out in SfAtsRecorder.dll recording.sfrec; do
    [ ! -e "$scratch/vehicle-run/module/$left_out" ] ||
      { echo "check_package: the run copied $left_out with the configuration" >&2; exit 1; }
  done
done

echo "== package test: the export-level tests against the packaged DLL"
SFATS_MODULE="$folder/module/SfAts.dll" SFATS_PASS_THROUGH_MODULE="$(realpath build/win32/module/PassThrough.dll)" \
  wine build/win32/tests/module_tests.exe --gtest_brief=1

echo "== package test: the DLL files"
for dll in module/SfAts.dll recorder/SfAtsRecorder.dll; do
  cmake -DMODULE="$folder/$dll" -DTOOL=i686-w64-mingw32-objdump -DKIND=dll32 -P tests/module/check_module_binary.cmake
done
size=$(stat -c %s "$folder/module/SfAts.dll")
if [ "$size" -gt 1048576 ]; then
  echo "check_package: SfAts.dll holds $size bytes, more than 1 MB" >&2
  exit 1
fi
echo "== package test: $name passed (SfAts.dll: $size bytes)"
