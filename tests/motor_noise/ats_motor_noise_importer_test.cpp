/*
 * Checks the import of a motor noise asset from real files in a temporary folder: a definition
 * names four tables, and an optional sound list names the wave files of the tracks. The tests
 * write the files, call LoadAsset or its two steps, ImportMotorNoise and ImportSound, and then
 * look at the tables, the tracks or the error message. The audio device and the dispose list are
 * static state of AtsMotorNoise, so the fixture clears them around each test. A device has to be
 * opened before a list with tracks is imported, whereas the tables need none.
 */
#include <gtest/gtest.h>

#include "motor_noise/ats_motor_noise_importer.hpp"
#include "motor_noise_test_support.hpp"
#include "platform/file_system.hpp"
#include "platform/ats_error.hpp"
#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"

using namespace motor_noise_test;
using test_support::MessageOf;
using test_support::TemporaryFolder;

namespace {
// Power ends up in the parameters of the positive direction and Brake in those of the negative
// one. The file names are relative to the folder of the definition itself.
const char* const Definition =
    "[Power]\nFrequency = power_pitch.csv\nVolume = power_volume.csv\n"
    "[Brake]\nFrequency = brake_pitch.csv\nVolume = brake_volume.csv\n";

// A definition with its four tables in folder (relative to the asset folder).
std::string WriteAsset(const TemporaryFolder& folder, const std::string& folderName = "asset",
                       const std::string& definition = Definition) {
    // The two tables of a section may differ in their number of tracks: the power pitch has two
    // value columns and its volume one, the brake pitch one and its volume three. The tests use
    // these lengths to tell the four tables apart.
    folder.Write(folderName + "/power_pitch.csv", "0, 1, 0.5\n100, 2, 1.5\n");
    folder.Write(folderName + "/power_volume.csv", "0, 1\n");
    folder.Write(folderName + "/brake_pitch.csv", "100, 3\n0, 1\n");  // rows need not be sorted
    folder.Write(folderName + "/brake_volume.csv", "0, 0.5, 0.25, 0.125\n");
    return folder.Write(folderName + "/MotorNoise.txt", definition);
}

// Cleanup runs before the test as well as after it, so that a device or tracks left by other tests
// cannot change the counts seen here. TearDown runs while Folder and Log still exist, so the
// device is gone before the members are destroyed.
class ImporterTest : public ::testing::Test {
protected:
    void SetUp() override { AtsMotorNoise::Cleanup(); }
    void TearDown() override { AtsMotorNoise::Cleanup(); }
    // Left to the single test instead of SetUp, because some tests depend on no device being open.
    // The device shares ownership of Log, and its name shows up in the names of its buffers.
    void OpenDevice() { AtsMotorNoise::Startup(std::make_unique<ScriptedAudioDevice>(Log, "device")); }

    TemporaryFolder Folder{TemporaryFolder::Use::ModuleDirectory};
    std::shared_ptr<std::vector<std::string>> Log = std::make_shared<std::vector<std::string>>();
};
}  // namespace

TEST_F(ImporterTest, DefinitionAloneGivesTheFourTablesAndNoTracks) {
    std::string path = WriteAsset(Folder);
    AtsMotorNoise model = AtsMotorNoiseImporter::LoadAsset(path);
    EXPECT_EQ(model.PositiveDirectionParameters().Pitch().Length(), 2);
    EXPECT_EQ(model.PositiveDirectionParameters().Volume().Length(), 1);
    EXPECT_EQ(model.NegativeDirectionParameters().Pitch().Length(), 1);
    EXPECT_EQ(model.NegativeDirectionParameters().Volume().Length(), 3);
    // Halfway between the points (0, 0.5) and (100, 1.5) of the second value column.
    EXPECT_FLOAT_EQ(model.PositiveDirectionParameters().Pitch().Item(1).Item(50), 1.0f);
    EXPECT_EQ(model.NegativeDirectionParameters().Pitch().Item(0).Pairs(),
              (std::vector<std::pair<float, float>>{{0, 1}, {100, 3}}));
    EXPECT_TRUE(model.MotorTracks().empty());
    EXPECT_EQ(AtsMotorNoise::Device(), nullptr) << "no audio device needed";

    // A sound path naming no file is no error either.
    AtsMotorNoise same = AtsMotorNoiseImporter::LoadAsset(path, Folder.Path("asset/none.txt"), "motor");
    EXPECT_TRUE(same.MotorTracks().empty());
    EXPECT_EQ(same.NegativeDirectionParameters().Volume().Length(), 3);
}

TEST_F(ImporterTest, NamesIgnoreCaseAndTablePathsMayBeAbsoluteOrRelative) {
    // This table lies outside the asset folder and is named by its full path, while the brake
    // pitch sits in a subfolder of it. The values 7 and 9 occur in no other table, so they prove
    // which file was read.
    std::string elsewhere = Folder.Write("other/absolute.csv", "0, 7\n");
    std::string definition = "[power]\nfrequency = " + elsewhere +
                             "\nvolume = power_volume.csv\n"
                             "[BRAKE]\nFREQUENCY = sub/brake_pitch.csv\nVoLuMe = brake_volume.csv\n";
    Folder.Write("asset/sub/brake_pitch.csv", "0, 9\n");
    AtsMotorNoise model = AtsMotorNoiseImporter::LoadAsset(WriteAsset(Folder, "asset", definition));
    EXPECT_FLOAT_EQ(model.PositiveDirectionParameters().Pitch().Item(0).Item(1), 7.0f);
    EXPECT_FLOAT_EQ(model.NegativeDirectionParameters().Pitch().Item(0).Item(1), 9.0f);
}

TEST_F(ImporterTest, SoundListTracksInPairOrderSetUpInThatOrder) {
    std::string definition = WriteAsset(Folder);
    Folder.Write("asset/sounds/one.wav", SineWave(100, 8000, 0.1));
    Folder.Write("asset/sounds/zero.wav", SineWave(200, 11025, 0.1));
    // The list puts key 1 before key 0 to tell file order from numeric order. The wave named under
    // [Other] is never written, so reading any section but the requested one would fail. Asking
    // for "motor" finds [Motor].
    std::string list =
        Folder.Write("asset/Sound.txt", "[Other]\n0 = nothing.wav\n[Motor]\n1 = sounds/one.wav\n0 = sounds/zero.wav\n");
    OpenDevice();
    AtsMotorNoise model = AtsMotorNoiseImporter::LoadAsset(definition, list, "motor");
    ASSERT_EQ(model.MotorTracks().size(), 2u);
    EXPECT_EQ(model.MotorTracks()[0].Index(), 1);
    EXPECT_EQ(model.MotorTracks()[1].Index(), 0);
    EXPECT_EQ(model.MotorTracks()[0].FilePath(), platform::JoinPath(Folder.Path("asset"), "sounds/one.wav"));
    // Buffers are handed out in the order of the list: the first one belongs to the track with
    // index 1.
    EXPECT_EQ(RecordingBufferOf(model.MotorTracks()[0].Audio()).Name(), "device buffer 1");
    EXPECT_EQ(model.MotorTracks()[1].Audio().DefaultFrequency(), 11025);
    // Both tracks are registered for disposal as soon as they are loaded.
    EXPECT_EQ(AtsMotorNoise::DisposeListLength(), 2u);

    // A track takes its curve by its index, not by its place in the list. At 50 the track with
    // index 1 reads the second power pitch column, 0.5 + 0.5 = 1.0, and the track with index 0
    // reads the first, 1 + 0.5 = 1.5.
    model.Position = 50;
    model.Update();
    EXPECT_FLOAT_EQ(model.MotorTracks()[0].Audio().Pitch, 1.0f);
    EXPECT_FLOAT_EQ(model.MotorTracks()[1].Audio().Pitch, 1.5f);
}

TEST_F(ImporterTest, RelativePathsGivenToLoadAssetComeFromTheModuleDirectory) {
    WriteAsset(Folder);
    Folder.Write("asset/zero.wav", SineWave(200, 11025, 0.1));
    Folder.Write("asset/Sound.txt", "[Motor]\n0 = zero.wav\n");
    OpenDevice();
    AtsMotorNoise model = AtsMotorNoiseImporter::LoadAsset("asset/MotorNoise.txt", "asset/Sound.txt", "Motor");
    ASSERT_EQ(model.MotorTracks().size(), 1u);
    // Two bases are joined here: the module's directory for the path of the list, then the folder
    // of the list for the wave named in it.
    EXPECT_EQ(model.MotorTracks()[0].FilePath(),
              platform::JoinPath(platform::JoinPath(Folder.Directory(), "asset"), "zero.wav"));
    EXPECT_EQ(model.PositiveDirectionParameters().Pitch().Length(), 2);
}

// Bare names given to the steps of the import have no directory part: they and
// the files they name come from the module's directory. Paths written in the
// files follow the Windows rules: blanks before a comment, letter case.
TEST_F(ImporterTest, BareNamesAndWindowsPathsInTheFiles) {
    // The folder "." puts the files directly into the module's directory. The names differ from
    // those on disk in letter case, in blanks before the comment and in a trailing dot, and each
    // must still find its table.
    WriteAsset(Folder, ".",
               "[Power]\nFrequency = Power_Pitch.CSV ; the pitch\nVolume = power_volume.csv\n"
               "[Brake]\nFrequency = brake_pitch.csv.\nVolume = BRAKE_VOLUME.csv\n");
    Folder.Write("sounds/zero.wav", SineWave(200, 11025, 0.1));
    Folder.Write("Sound.txt", "[Motor]\n0 = Sounds\\Zero.WAV   ; the motor\n");
    AtsMotorNoise model = AtsMotorNoiseImporter::ImportMotorNoise("MotorNoise.txt");
    EXPECT_EQ(model.PositiveDirectionParameters().Pitch().Length(), 2);
    EXPECT_EQ(model.NegativeDirectionParameters().Volume().Length(), 3);
    // Opened only now: the first step reads tables alone, while the second one creates the audio
    // of the track.
    OpenDevice();
    AtsMotorNoiseImporter::ImportSound(model, "Sound.txt", "Motor");
    ASSERT_EQ(model.MotorTracks().size(), 1u);
    // The path is kept as written, with the backslash and the three blanks before the comment; the
    // adaptation to the file on disk happens on opening and does not show in FilePath.
    EXPECT_EQ(model.MotorTracks()[0].FilePath(), platform::JoinPath(Folder.Directory(), "Sounds\\Zero.WAV   "));
    EXPECT_EQ(model.MotorTracks()[0].Audio().DefaultFrequency(), 11025);
}

TEST_F(ImporterTest, MissingFilesAreNamed) {
    std::string definition = WriteAsset(Folder);
    Folder.Write("asset/zero.wav", SineWave(200, 11025, 0.1));
    // The good entry comes first, so one track is already loaded when the second entry fails. The
    // message names the key of the failing entry, 2, ahead of its path.
    std::string list = Folder.Write("asset/Sound.txt", "[Motor]\n0 = zero.wav\n2 = missing.wav\n");
    OpenDevice();
    EXPECT_EQ(MessageOf<FileNotFoundError>([&] { AtsMotorNoiseImporter::LoadAsset(definition, list, "Motor"); }),
              "AtsMotorNoiseImporter: The file does not exist: 2, " +
                  platform::JoinPath(Folder.Path("asset"), "missing.wav"));
    EXPECT_EQ(AtsMotorNoise::DisposeListLength(), 0u) << "the tracks read before it are dropped";

    std::string missingDefinition = Folder.Path("asset/Nothing.txt");
    EXPECT_EQ(MessageOf<FileNotFoundError>([&] { AtsMotorNoiseImporter::LoadAsset(missingDefinition); }),
              "AtsMotorNoiseImporter: The file does not exist: " + missingDefinition);

    std::string gap = WriteAsset(Folder, "gap",
                                 "[Power]\nFrequency = power_pitch.csv\nVolume = power_volume.csv\n"
                                 "[Brake]\nFrequency = brake_pitch.csv\nVolume = lost.csv\n");
    EXPECT_EQ(MessageOf<FileNotFoundError>([&] { AtsMotorNoiseImporter::LoadAsset(gap); }),
              "AtsMotorNoiseImporter: The file does not exist: " + platform::JoinPath(Folder.Path("gap"), "lost.csv"));
}

TEST_F(ImporterTest, ErrorsOfTheFilesPropagate) {
    std::string tables = WriteAsset(Folder);
    auto definitionWith = [&](const std::string& name, const std::string& text) {
        return Folder.Write("asset/" + name, text);
    };
    std::string noBrake =
        definitionWith("NoBrake.txt", "[Power]\nFrequency = power_pitch.csv\nVolume = power_volume.csv\n");
    // Here [Brake] lacks its keys too, but the error reports the volume of [power], the first gap
    // met. The messages carry section and key in lower case, whatever the spelling in the file.
    std::string noVolume = definitionWith("NoVolume.txt", "[Power]\nFrequency = power_pitch.csv\n[Brake]\n");
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { AtsMotorNoiseImporter::LoadAsset(noBrake); }),
              "NoBrake.txt: The section '[brake]' does not exist.");
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { AtsMotorNoiseImporter::LoadAsset(noVolume); }),
              "NoVolume.txt: The key 'volume' does not exist in section '[power]'.");

    Folder.Write("asset/empty.csv", "; only a comment\n");
    std::string empty = definitionWith("Empty.txt",
                                       "[Power]\nFrequency = empty.csv\nVolume = power_volume.csv\n"
                                       "[Brake]\nFrequency = brake_pitch.csv\nVolume = brake_volume.csv\n");
    // A table with nothing but a comment is an error of its own type, not a table without tracks.
    EXPECT_THROW(AtsMotorNoiseImporter::LoadAsset(empty), InvalidOperationError);
    Folder.Write("asset/word.csv", "0, fast\n");
    std::string word = definitionWith("Word.txt",
                                      "[Power]\nFrequency = word.csv\nVolume = power_volume.csv\n"
                                      "[Brake]\nFrequency = brake_pitch.csv\nVolume = brake_volume.csv\n");
    EXPECT_THROW(AtsMotorNoiseImporter::LoadAsset(word), FormatError);

    OpenDevice();
    Folder.Write("asset/zero.wav", SineWave(200, 11025, 0.1));
    Folder.Write("asset/text.wav", "not a wave");
    // The keys of the list are track indexes: "x" is not a number and 99999999999 does not fit in
    // 32 bits, which gives two different error types. Both name a valid wave, so the key alone
    // causes the failure.
    std::string list = Folder.Write("asset/Sound.txt",
                                    "[Letters]\nx = zero.wav\n[Huge]\n99999999999 = zero.wav\n[Text]\n0 = text.wav\n");
    EXPECT_THROW(AtsMotorNoiseImporter::LoadAsset(tables, list, "Letters"), FormatError);
    EXPECT_THROW(AtsMotorNoiseImporter::LoadAsset(tables, list, "Huge"), OverflowError);
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { AtsMotorNoiseImporter::LoadAsset(tables, list, "Missing"); }),
              "Sound.txt: The section '[missing]' does not exist.");
    EXPECT_EQ(MessageOf<FormatError>([&] { AtsMotorNoiseImporter::LoadAsset(tables, list, "Text"); }),
              "MotorAudio: " + platform::JoinPath(Folder.Path("asset"), "text.wav") + ": Not a RIFF WAVE file.");
    // None of the failed imports above has left a track behind in the shared list.
    EXPECT_EQ(AtsMotorNoise::DisposeListLength(), 0u);
}

TEST_F(ImporterTest, SoundListWithoutAnOpenDeviceIsRefused) {
    std::string definition = WriteAsset(Folder);
    Folder.Write("asset/zero.wav", SineWave(200, 11025, 0.1));
    std::string list = Folder.Write("asset/Sound.txt", "[Motor]\n0 = zero.wav\n[Empty]\n");
    EXPECT_THROW(AtsMotorNoiseImporter::LoadAsset(definition, list, "Motor"), InvalidOperationError);
    // The device is needed only once there is a track to create, so an empty section passes
    // without one.
    EXPECT_TRUE(AtsMotorNoiseImporter::LoadAsset(definition, list, "Empty").MotorTracks().empty());
}

TEST(AtsMotorNoiseImporterPaths, DirectoryOf) {
    // The last separator of either kind ends the directory. It is dropped except at a root, where
    // "C:\" and "/" keep it, and a bare name gives an empty directory.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a\\b\\c.txt", "C:\\a\\b"}, {"C:\\c.txt", "C:\\"}, {"/a/b.txt", "/a"}, {"/b.txt", "/"}, {"b.txt", ""},
        {"a/b\\c.txt", "a/b"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(AtsMotorNoiseImporter::DirectoryOf(path), expected) << path;
}
