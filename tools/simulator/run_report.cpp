/*
 * Turns a finished run or replay into one JSON object and puts it into a report page.
 * RunReportPage gets the JSON from RunReportData, which hands a single JsonWriter on to the
 * helpers, so the order of the calls is the order of the keys. Values over time are turned from
 * frames into columns with one number per frame: time, location and speed as sampled series, the
 * others as the strips that Strips describes. A null ReplayResult means an ordinary run; otherwise
 * strips can gain a recorded series and WriteReplay adds the differences.
 */
#include "tools/simulator/run_report.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/report/json_writer.hpp"
#include "tools/report/report_page.hpp"
#include "tools/report/series_encoding.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/run_log.hpp"

namespace simulator {
namespace {
using report::JsonWriter;

// Differing stretches marked at most; a replay that differs on and off in every
// other frame would otherwise fill the page with them.
constexpr size_t MaximumStretches = 2000;

// Works on the text of the paths and does not need the file to exist. With the run folder /runs/a,
// /scen/b.txt becomes ../../scen/b.txt. An empty path stays empty instead of turning into the
// current folder.
std::string RelativePath(const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (path.empty()) return "";
    // Both absolute first: on Windows "/runs/x" has no drive, the run folder has one.
    std::error_code error;
    // The overloads with an error code report a failure there instead of throwing a
    // filesystem_error, so a path that cannot be made absolute does not cost the user the report.
    std::filesystem::path from = std::filesystem::absolute(folder, error).lexically_normal();
    std::filesystem::path to = std::filesystem::absolute(path, error).lexically_normal();
    // Empty when no relative path exists, as between two Windows drives; the file name alone
    // stands in then.
    std::filesystem::path relative = to.lexically_relative(from);
    std::string text = PathText(relative.empty() ? path.filename() : relative);
    // One kind of separator, so that the text does not depend on the platform.
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// Fixed-point value for the integer encoders: 12.34 with scale 100 gives 1234, halves round away
// from zero. NaN and infinity become 0, because llround has no defined result for them.
int64_t Scaled(double value, double scale) { return std::isfinite(value) ? std::llround(value * scale) : 0; }

// One strip of the page: a value that changes seldom, per frame.
struct StripSource {
    std::string Name;
    std::string Group;
    // Gets the frame as an argument, so one source serves every frame of the run.
    std::function<int64_t(const FrameRecord&)> Value;
    // Null where the recording holds no counterpart; WriteStrips then writes no recorded series,
    // even in a replay.
    std::function<int64_t(const RecordedResults&)> Recorded = nullptr;  // its recorded value in a replay
    bool Sound = false;                                                 // the values are sound instructions
};

// The order of the list is the order of the strips in the JSON. The lambdas capture only numbers
// (a key, an index, the emergency position), never the run, so the returned list does not depend
// on the run's lifetime.
std::vector<StripSource> Strips(const RunRecord& run) {
    std::vector<StripSource> strips = {
        {"white lamp", "lamps", [](const FrameRecord& f) { return f.WhiteLamp; },
         [](const RecordedResults& r) { return r.WhiteLamp; }},
        {"red lamp", "lamps", [](const FrameRecord& f) { return f.RedLamp; },
         [](const RecordedResults& r) { return r.RedLamp; }},
        {"bell on", "sounds", [](const FrameRecord& f) { return f.BellOn ? 1 : 0; }},
        {"chime on", "sounds", [](const FrameRecord& f) { return f.ChimeOn ? 1 : 0; }},
        {"bell", "sounds", [](const FrameRecord& f) { return f.Bell; }, [](const RecordedResults& r) { return r.Bell; },
         true},
        {"chime", "sounds", [](const FrameRecord& f) { return f.Chime; },
         [](const RecordedResults& r) { return r.Chime; }, true},
        {"chime left", "sounds", [](const FrameRecord& f) { return f.ChimeLeft; }, nullptr, true},
        {"chime right", "sounds", [](const FrameRecord& f) { return f.ChimeRight; }, nullptr, true},
        {"emergency brake", "handles", [](const FrameRecord& f) { return f.EmergencyBrake ? 1 : 0; },
         [emergency = run.Vehicle.BrakeNotches + 1](const RecordedResults& r) {
             // RecordedResults has no emergency flag as FrameRecord has, so it is derived from the
             // brake: with 8 brake notches the emergency position is 9.
             return r.Returned.Brake == emergency ? 1 : 0;
         }},
        {"brake", "handles", [](const FrameRecord& f) { return f.Returned.Brake; },
         [](const RecordedResults& r) { return r.Returned.Brake; }},
        {"power", "handles", [](const FrameRecord& f) { return f.Returned.Power; },
         [](const RecordedResults& r) { return r.Returned.Power; }},
        {"reverser", "handles", [](const FrameRecord& f) { return f.Returned.Reverser; },
         [](const RecordedResults& r) { return r.Returned.Reverser; }},
        {"driver's brake", "driver", [](const FrameRecord& f) { return f.Ordered.Brake; }},
        {"driver's power", "driver", [](const FrameRecord& f) { return f.Ordered.Power; }},
        {"driver's reverser", "driver", [](const FrameRecord& f) { return f.Ordered.Reverser; }},
    };
    // The S key always, every other key that was held.
    uint16_t held = 1;
    // Collects the keys of all frames in one mask before any key strip is made. If only key 2 was
    // ever held, the mask goes from binary 001 to 101 and strips for keys 0 and 2 follow.
    for (const auto& frame : run.Frames) held |= frame.KeysDown;
    for (int32_t key = 0; key < AtsKeyCount; ++key)
        if (held & (1u << key))
            strips.push_back(
                {"key " + KeyName(key), "keys", [key](const FrameRecord& f) { return (f.KeysDown >> key) & 1; }});
    strips.push_back({"line A4", "lines", [](const FrameRecord& f) { return f.LineA4; }});
    strips.push_back({"line E4", "lines", [](const FrameRecord& f) { return f.LineE4; }});
    // Captures the position in WatchedPanel, not the element number, because FrameRecord::Panel
    // holds its values in that order. With elements 31 and 92 watched, the strip "panel 92" reads
    // Panel[1]. A frame without that entry counts as 0 instead of reading past the end.
    for (size_t i = 0; i < run.WatchedPanel.size(); ++i)
        strips.push_back({"panel " + std::to_string(run.WatchedPanel[i]), "elements",
                          [i](const FrameRecord& f) { return i < f.Panel.size() ? f.Panel[i] : 0; }});
    for (size_t i = 0; i < run.WatchedSound.size(); ++i)
        strips.push_back({"sound " + std::to_string(run.WatchedSound[i]), "elements",
                          [i](const FrameRecord& f) { return i < f.Sound.size() ? f.Sound[i] : 0; }, nullptr, true});
    // A level line gets no gradient strip; one frame with a gradient other than 0 is enough for
    // it. The strip holds whole per mille, so 12.4 is shown as 12.
    bool slopes = false;
    for (const auto& frame : run.Frames) slopes = slopes || frame.Gradient != 0;
    if (slopes)
        strips.push_back({"gradient (per mille)", "line",
                          [](const FrameRecord& f) { return static_cast<int64_t>(std::llround(f.Gradient)); }});
    return strips;
}

// Gathers one value per frame and passes the order on to the encoder. The order is chosen to suit
// the series: at a steady speed locations of 0, 100 and 200 cm have first differences of 100 and
// 100 and a second difference of 0.
std::string Sampled(const RunRecord& run, const std::function<int64_t(const FrameRecord&)>& value, int order) {
    std::vector<int64_t> values;
    values.reserve(run.Frames.size());
    for (const auto& frame : run.Frames) values.push_back(value(frame));
    return report::EncodeSampled(values, order);
}

void WriteStrips(JsonWriter& json, const RunRecord& run, bool replayed) {
    json.Key("strips").BeginArray();
    // One buffer, sized once, serves all strips and both passes over a strip. Each pass overwrites
    // every entry, so nothing is left over from the strip before.
    std::vector<int64_t> values(run.Frames.size());
    for (const auto& strip : Strips(run)) {
        json.BeginObject().Key("name").String(strip.Name).Key("group").String(strip.Group);
        if (strip.Sound) json.Key("sound").Bool(true);
        for (size_t i = 0; i < run.Frames.size(); ++i) values[i] = strip.Value(run.Frames[i]);
        // Has to be encoded before the recorded pass below, which reuses the same buffer.
        json.Key("changes").String(report::EncodeChanges(values));
        if (replayed && strip.Recorded) {
            for (size_t i = 0; i < run.Frames.size(); ++i) {
                const auto& recorded = run.Frames[i].Recorded;
                // A frame without recorded results takes the module's new value, so that it does
                // not show up as a difference.
                values[i] = recorded ? strip.Recorded(*recorded) : strip.Value(run.Frames[i]);
            }
            json.Key("recorded").String(report::EncodeChanges(values));
        }
        json.EndObject();
    }
    json.EndArray();
}

// The time a check was made: that of the beacon it was made at.
int32_t CheckTime(const RunRecord& run, const SpeedCheck& check) {
    // The locations are compared exactly, so a check must carry the very number stored in the
    // BeaconPass. The first match in the list counts; with no match the time is 0.
    for (const auto& beacon : run.Beacons)
        if (beacon.Location == check.BeaconLocation) return beacon.TimeMs;
    return 0;
}

void WriteChecks(JsonWriter& json, const RunRecord& run) {
    json.Key("checks").BeginArray();
    for (const auto& check : run.Checks) {
        // Any kind other than StopPattern and Point is named an immediate check, so a new
        // SpeedCheck::Kind needs its own case here.
        const char* kind = check.Type == SpeedCheck::Kind::StopPattern ? "stop pattern"
                           : check.Type == SpeedCheck::Kind::Point     ? "point speed check"
                                                                       : "immediate speed check";
        json.BeginObject()
            .Key("kind")
            .String(kind)
            .Key("t")
            .Integer(CheckTime(run, check))
            .Key("location")
            .Number(check.Location, 2)
            .Key("beaconLocation")
            .Number(check.BeaconLocation, 2)
            .Key("limit")
            .Number(check.Limit, 2)
            .Key("speed")
            .Number(check.Speed, 2)
            .Key("reached")
            .Bool(check.Reached);
        // Only a stop pattern has these two keys; for the other kinds they are absent, not null.
        if (check.Type == SpeedCheck::Kind::StopPattern) {
            json.Key("stopPoint").Number(check.StopPoint, 2).Key("curve").BeginArray();
            // The curve is one flat array of location and speed in turn: the points (100, 60) and
            // (120, 55) become 100, 60, 120, 55. A reader must take the numbers in pairs.
            for (const auto& point : check.Curve) json.Number(point.Distance, 2).Number(point.Speed, 2);
            json.EndArray();
        }
        json.EndObject();
    }
    json.EndArray();
}

void WriteReplay(JsonWriter& json, const ReplayResult& replay) {
    json.Key("replay")
        .BeginObject()
        .Key("frames")
        .Integer(static_cast<int64_t>(replay.Frames))
        .Key("differingFrames")
        .Integer(static_cast<int64_t>(replay.DifferingFrames));
    json.Key("first");
    // The key "first" is written either way, with null for a replay without a first difference.
    // Its two values are integers, while those of the outputs below are texts.
    if (replay.First) {
        const ReplayDifference& first = *replay.First;
        json.BeginObject()
            .Key("frame")
            .Integer(static_cast<int64_t>(first.Frame))
            .Key("t")
            .Integer(first.TimeMs)
            .Key("location")
            .Number(first.Location, 2)
            .Key("output")
            .String(first.Output)
            .Key("recorded")
            .Integer(first.Recorded)
            .Key("now")
            .Integer(first.Now)
            .EndObject();
    } else {
        json.Null();
    }
    // The summary per output, in the order they first differ; frames count from 1 as in the text report.
    std::vector<std::pair<uint64_t, uint64_t>> all;
    json.Key("outputs").BeginArray();
    for (const auto& output : replay.Differences) {
        json.BeginObject()
            .Key("output")
            .String(output.Output)
            .Key("frames")
            .Integer(static_cast<int64_t>(output.Frames))
            .Key("first")
            .BeginObject()
            .Key("frame")
            .Integer(static_cast<int64_t>(output.First.Frame))
            .Key("t")
            .Integer(output.First.TimeMs)
            .Key("location")
            .Number(output.First.Location, 2)
            .Key("recorded")
            .String(output.RecordedText)
            .Key("now")
            .String(output.NowText)
            .EndObject()
            .Key("stretches")
            .Integer(static_cast<int64_t>(output.Stretches.size()))
            .EndObject();
        // A difference in the plugin version is listed among the outputs but adds no marks to the
        // plots.
        if (output.Type != OutputDifference::Kind::PluginVersion)
            all.insert(all.end(), output.Stretches.begin(), output.Stretches.end());
    }
    json.EndArray();
    // Every stretch of frames in which some output differs, for the marks on the plots.
    std::sort(all.begin(), all.end());
    std::vector<std::pair<uint64_t, uint64_t>> merged;
    for (const auto& stretch : all) {
        // The + 1 also joins ranges that merely touch. From (3,5), (6,8), (7,7), (10,12) the
        // result is (3,8), (10,12): 6 follows 5 directly, 7 lies inside, and 10 leaves frame 9
        // free. The maximum keeps a short range within a longer one from cutting its end back.
        if (!merged.empty() && stretch.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, stretch.second);
        else
            merged.push_back(stretch);
    }
    json.Key("stretches").BeginArray();
    // The limit applies after merging and keeps the earliest stretches.
    for (size_t i = 0; i < merged.size() && i < MaximumStretches; ++i)
        json.BeginObject()
            .Key("from")
            .Integer(static_cast<int64_t>(merged[i].first))
            .Key("to")
            .Integer(static_cast<int64_t>(merged[i].second))
            .EndObject();
    json.EndArray();
    // With 2300 merged stretches 2000 are written and 300 reported here. The sizes are unsigned,
    // so the comparison is needed to keep a smaller number from wrapping round.
    json.Key("stretchesLeftOut")
        .Integer(static_cast<int64_t>(merged.size() > MaximumStretches ? merged.size() - MaximumStretches : 0));
    json.Key("otherDifferences").Integer(static_cast<int64_t>(replay.OtherDifferences));
    json.EndObject();
}
}  // namespace

// The run folder must be set, as the paths are made relative to it. The arrays for findings,
// notes, beacons, checks, events and expectations are written even when empty; only the key
// "replay" depends on the kind of report.
std::string RunReportData(const RunRecord& run, const std::vector<ExpectationResult>& results,
                          const ReplayResult* replay) {
    JsonWriter json;
    json.BeginObject()
        .Key("format")
        .Integer(1)
        .Key("kind")
        .String(replay ? "replay" : "run")
        .Key("source")
        .String(RelativePath(run.ScenarioFile, run.RunFolder))
        .Key("title")
        // A replay's own title names the modules by their full paths, which differ from platform to platform.
        .String(!replay                      ? run.Title
                : run.RecordedModule.empty() ? "Recorded with a module the recording does not name"
                                             : "Recorded with " + run.RecordedModule)
        .Key("module")
        .String(RelativePath(run.ModuleCopy, run.RunFolder))
        .Key("vehicle")
        .BeginObject()
        .Key("brakeNotches")
        .Integer(run.Vehicle.BrakeNotches)
        .Key("powerNotches")
        .Integer(run.Vehicle.PowerNotches)
        .Key("emergency")
        .Integer(run.Vehicle.BrakeNotches + 1)
        .EndObject()
        .Key("stepMs")
        .Integer(run.StepMs);
    // Why Load fails: its error, or the first error of the configuration that makes it fail.
    json.Key("loadError");
    const ModuleConfiguration& configuration = run.Configuration;
    // Points into the run's own findings, which stay unchanged while the JSON is built. The test
    // for a null pointer in the loop keeps the first error rather than the last.
    const Finding* error = nullptr;
    for (const auto& finding : configuration.Findings)
        if (!error && finding.Severity == Finding::Level::Error) error = &finding;
    // The explicit load error takes precedence over any finding; null tells the page that neither
    // exists.
    if (configuration.LoadError)
        json.String(*configuration.LoadError);
    else if (error)
        json.String(error->Line());
    else
        json.Null();
    json.Key("findings").BeginArray();
    for (const auto& finding : run.Configuration.Findings)
        json.BeginObject()
            .Key("level")
            .String(finding.Severity == Finding::Level::Error ? "error" : "warning")
            .Key("text")
            .String(finding.Line())
            .EndObject();
    json.EndArray();
    json.Key("notes").BeginArray();
    if (replay)
        for (const auto& note : replay->Notes) json.String(note);
    json.EndArray();

    // The length of every series and strip that follows, since each holds one value per frame.
    json.Key("frames").Integer(static_cast<int64_t>(run.Frames.size()));
    // Time in ms, location in cm (its second differences: zero at a steady speed), speed in 0.01 km/h.
    json.Key("time").String(Sampled(
        run, [](const FrameRecord& f) { return f.TimeMs; }, 1));
    json.Key("location")
        .String(Sampled(
            run, [](const FrameRecord& f) { return Scaled(f.Location, 100); }, 2));
    json.Key("speed").String(Sampled(
        run, [](const FrameRecord& f) { return Scaled(f.Speed, 100); }, 1));
    WriteStrips(json, run, replay != nullptr);

    json.Key("beacons").BeginArray();
    for (const auto& beacon : run.Beacons)
        json.BeginObject()
            .Key("t")
            .Integer(beacon.TimeMs)
            .Key("location")
            .Number(beacon.Location, 2)
            .Key("type")
            .Integer(beacon.Data.Type)
            .Key("kinds")
            .String(beacon.KindNames)
            .Key("signal")
            .Integer(beacon.Data.Signal)
            .Key("distance")
            .Number(beacon.Data.Distance, 2)
            .Key("optional")
            .Integer(beacon.Data.Optional)
            .EndObject();
    json.EndArray();
    WriteChecks(json, run);

    json.Key("events").BeginArray();
    // Indexed by the number of RunEvent::Kind, so the names must stand in the order of the enum. A
    // kind added there needs its name at the same place, or the lookup below goes wrong or past
    // the end.
    constexpr const char* EventKinds[] = {"line", "driver", "panel", "module", "train", "note"};
    for (const auto& event : run.Events)
        json.BeginObject()
            .Key("t")
            .Integer(event.TimeMs)
            .Key("location")
            .Number(event.Location, 2)
            .Key("speed")
            .Number(event.Speed, 2)
            .Key("kind")
            .String(EventKinds[static_cast<int>(event.Type)])
            .Key("text")
            .String(event.Text)
            .EndObject();
    json.EndArray();

    json.Key("expectations").BeginArray();
    for (const auto& result : results)
        json.BeginObject()
            .Key("line")
            .Integer(result.Source.Line)
            .Key("text")
            .String(result.Source.Text)
            .Key("passed")
            .Bool(result.Passed)
            .Key("detail")
            .String(result.Detail)
            .EndObject();
    json.EndArray();
    // Comes last, and only for a replay, so a missing key marks an ordinary run.
    if (replay) WriteReplay(json, *replay);
    json.EndObject();
    return json.Take();
}

std::string RunReportPage(const RunRecord& run, const std::vector<ExpectationResult>& results,
                          const ReplayResult* replay) {
    report::PageContent content;
    // Only the file name goes into the title, which thus does not change with the folder the
    // scenario lies in. The std::string around the choice is needed for the + to join texts.
    content.Title = std::string(replay ? "SfAts replay: " : "SfAts run: ") + PathText(run.ScenarioFile.filename());
    content.Entry = "showRun";
    content.DataJson = RunReportData(run, results, replay);
    return report::ReportPage(content);
}
}  // namespace simulator
