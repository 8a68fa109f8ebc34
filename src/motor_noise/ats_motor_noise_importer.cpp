/*
 * Builds a motor noise from a definition file that names four curve tables, and from an optional
 * sound list that gives each track its wave. A path inside a file is taken from that file's
 * directory, and a result that is still relative from the module's directory. Missing tables and
 * waves are errors, while a missing sound list just leaves the motor noise without tracks. A list
 * with entries needs an open audio device, because SetMotorTracks refuses tracks without one.
 */
#include "motor_noise/ats_motor_noise_importer.hpp"

#include <sstream>
#include <vector>

#include "parameter_files/ats_number_syntax.hpp"
#include "parameter_files/ats_parser.hpp"
#include "parameter_files/ats_storage.hpp"
#include "platform/file_system.hpp"
#include "platform/ats_error.hpp"
#include "base/ats_module.hpp"

namespace {
constexpr const char* ClassName = "AtsMotorNoiseImporter";

std::string Combine(const std::string& directory, const std::string& path) {
    return platform::IsPathRooted(path) ? path : platform::JoinPath(directory, path);
}

// Relative paths given by the caller are taken from the module's directory,
// as the text reader resolves them, so that checks and reads agree.
std::string FromModuleDirectory(const std::string& path) { return Combine(AtsModule::ModuleDirectoryPath(), path); }

// An ambiguous name throws instead of counting as missing; otherwise LoadAsset would silently skip
// an ambiguous sound list.
bool Exists(const std::string& path) {
    try {
        return platform::IsExistingFile(path);
    } catch (const InvalidOperationError& error) {  // a name that several entries match
        throw InvalidOperationError(std::string(ClassName) + ": " + error.what());
    }
}

AtsTable RequiredTable(const AtsIni& definition, const std::string& directory, const char* section, const char* key) {
    std::string path = Combine(directory, std::string(definition[section][key]));
    // ImportMotorNoiseTable reports a missing file as nullopt; here, where the table is required,
    // that becomes an error showing the resolved path.
    std::optional<AtsTable> table = AtsMotorNoiseImporter::ImportMotorNoiseTable(path);
    if (!table)
        throw FileNotFoundError(std::string(ClassName) + ": The file does not exist: " + FromModuleDirectory(path));
    // Moves the table out of the optional; returning *table alone would copy it.
    return std::move(*table);
}

std::shared_ptr<MotorAudio> ReadSound(const std::string& path) {
    std::string bytes;
    try {
        // Reads the whole file into memory, so MotorAudio works from a stream of bytes and not
        // from the open file. Only reading errors are translated here; those of MotorAudio pass
        // through unchanged.
        bytes = platform::ReadOnlyFile(path).ReadAll();
    } catch (const platform::FileSystemError& error) {
        throw FileAccessError(std::string(ClassName) + ": " + path + ": " + error.what());
    }
    std::istringstream stream(std::move(bytes));
    return std::make_shared<MotorAudio>(stream, path);
}
}  // namespace

std::string AtsMotorNoiseImporter::DirectoryOf(const std::string& path) {
    size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return {};
    // Keeps the separator of a root: "C:\a.ini" gives "C:\", since "C:" alone would mean the
    // drive's current directory. "Sounds\a.ini" gives "Sounds".
    bool root = separator == 0 || (separator == 2 && path[1] == ':');
    return path.substr(0, root ? separator + 1 : separator);
}

AtsMotorNoise AtsMotorNoiseImporter::LoadAsset(const std::string& motorNoisePath, const std::string& soundPath,
                                               const std::string& soundTxtSectionName) {
    // Resolved before the import, so that the directory derived from it, and with it the table
    // paths, no longer depends on how the caller wrote the name.
    std::string definitionPath = FromModuleDirectory(motorNoisePath);
    if (!Exists(definitionPath))
        throw FileNotFoundError(std::string(ClassName) + ": The file does not exist: " + definitionPath);
    AtsMotorNoise motorNoise = ImportMotorNoise(definitionPath);
    if (!soundPath.empty()) {
        std::string soundListPath = FromModuleDirectory(soundPath);
        // Unlike the definition, an absent list is no error.
        if (Exists(soundListPath)) ImportSound(motorNoise, soundListPath, soundTxtSectionName);
    }
    return motorNoise;
}

AtsMotorNoise AtsMotorNoiseImporter::ImportMotorNoise(const std::string& path) {
    std::string directory = DirectoryOf(path);
    AtsIni definition = AtsParser::ParseIni(path, AtsStorage::ReadText);
    // Read in separate statements, so the order is fixed: when several tables are missing, the
    // first in this order is the one reported.
    AtsTable powerFrequency = RequiredTable(definition, directory, "Power", "Frequency");
    AtsTable powerVolume = RequiredTable(definition, directory, "Power", "Volume");
    AtsTable brakeFrequency = RequiredTable(definition, directory, "Brake", "Frequency");
    AtsTable brakeVolume = RequiredTable(definition, directory, "Brake", "Volume");
    // Power becomes the positive direction and Brake the negative one, so a DirectionMixtureRatio
    // of 1 plays the Power curves alone.
    return AtsMotorNoise(ParameterTables(powerFrequency, powerVolume), ParameterTables(brakeFrequency, brakeVolume));
}

std::optional<AtsTable> AtsMotorNoiseImporter::ImportMotorNoiseTable(const std::string& path) {
    std::string resolved = FromModuleDirectory(path);
    if (!Exists(resolved)) return std::nullopt;
    return AtsParser::ParseTable(resolved, AtsStorage::ReadText);
}

void AtsMotorNoiseImporter::ImportSound(AtsMotorNoise& motorNoise, const std::string& path,
                                        const std::string& sectionName) {
    std::string directory = DirectoryOf(path);
    AtsIni soundList = AtsParser::ParseIni(path, AtsStorage::ReadText);
    std::vector<MotorTrack> tracks;
    // Each key is a track's index and its value the wave's path, so "2 = a.wav" gives track 2 the
    // file a.wav beside the sound list.
    for (const auto& [key, value] : soundList[sectionName].GetPairArray()) {
        int32_t index = AtsNumberSyntax::ParseInt32(key, ClassName);
        // A bare sound-list name has no directory: its waves, too, come from the module's.
        std::string wavePath = FromModuleDirectory(Combine(directory, value));
        if (!Exists(wavePath))
            throw FileNotFoundError(std::string(ClassName) + ": The file does not exist: " + std::to_string(index) +
                                    ", " + wavePath);
        // Gathered in a local vector, so a bad key or an unreadable wave leaves motorNoise as it
        // was.
        tracks.emplace_back(index, wavePath, ReadSound(wavePath));
    }
    // A section without pairs hands over an empty vector, which is accepted even while no device
    // is open.
    motorNoise.SetMotorTracks(std::move(tracks));
}
