#pragma once
// Builds a motor noise from files: a definition file naming four curve tables
// ("Power" and "Brake", each "Frequency" and "Volume") and optionally a sound
// list whose pairs are track number = wave file. Relative paths inside the
// files are taken from the directory of the file that names them; relative
// paths given to LoadAsset from the module's directory, as every text file of
// the module is read.
#include <optional>
#include <string>

#include "motor_noise/ats_motor_noise.hpp"
#include "parameter_files/ats_table.hpp"

struct AtsMotorNoiseImporter {
    // The model of the definition file with the tracks of section
    // soundTxtSectionName of the sound list, when soundPath names an existing
    // file; without one the model has no tracks and needs no audio device.
    // Every error propagates; FileNotFoundError for a missing definition
    // file, curve table or wave file.
    static AtsMotorNoise LoadAsset(const std::string& motorNoisePath, const std::string& soundPath,
                                   const std::string& soundTxtSectionName);
    static AtsMotorNoise LoadAsset(const std::string& motorNoisePath) { return LoadAsset(motorNoisePath, {}, {}); }

    static AtsMotorNoise ImportMotorNoise(const std::string& path);
    // No table when no file exists at path (taken from the module's directory
    // when relative).
    static std::optional<AtsTable> ImportMotorNoiseTable(const std::string& path);
    static void ImportSound(AtsMotorNoise& motorNoise, const std::string& path, const std::string& sectionName);

    // The directory part of path, without a trailing separator except at a root.
    static std::string DirectoryOf(const std::string& path);
};
