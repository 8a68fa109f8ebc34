/*
 * Turns a finished sweep into the text of one HTML page; nothing is written to disk here.
 * SweepPage joins the head, the style, an empty element, a JSON block and the script, and
 * SweepPageData writes that JSON in one pass over the axes and points. The sweep passed in has to
 * be the one the result came from and needs at least one axis, because every point's coordinates
 * are used as indices into that sweep's axis values.
 */
#include "tools/simulator/sweep_page.hpp"

#include <sstream>

#include "tools/report/json_writer.hpp"
#include "tools/report/report_assets.hpp"
#include "tools/report/report_page.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/sweep_page_assets.hpp"

namespace simulator {
namespace {
using report::JsonWriter;

// The key is written in both cases, so a reader finds null for an absent value and never a missing
// key.
void OptionalNumber(JsonWriter& json, const char* key, const std::optional<double>& value) {
    json.Key(key);
    if (value)
        json.Number(*value, 2);
    else
        json.Null();
}

void Axis(JsonWriter& json, const SweepAxis& axis) {
    json.BeginObject().Key("name").String(axis.Name).Key("values").BeginArray();
    for (const auto& value : axis.Values) json.String(value);
    json.EndArray().EndObject();
}

const char* OutcomeText(SweepPoint::Outcome outcome) {
    switch (outcome) {
        case SweepPoint::Outcome::Passed: return "passed";
        case SweepPoint::Outcome::Failed: return "failed";
        case SweepPoint::Outcome::NotRun: return "not run";
    }
    return "";
}

}  // namespace

std::string SweepPageData(const SweepFile& sweep, const SweepResult& result, const std::string& summary) {
    JsonWriter json;
    json.BeginObject();
    json.Key("file").String(PathText(sweep.File.filename()));
    json.Key("summary").BeginArray();
    std::istringstream lines(summary);
    // Splits at line feeds and drops empty lines, so "a\n\nb" becomes two entries.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) json.String(line);
    json.EndArray();
    json.Key("axes").BeginArray();
    for (const auto& axis : sweep.Axes) json.String(axis.Name);
    json.EndArray();
    json.Key("x");
    Axis(json, sweep.Axes[0]);
    json.Key("y");
    if (sweep.Axes.size() > 1)
        Axis(json, sweep.Axes[1]);
    else
        json.Null();
    json.Key("stopNames").BeginArray();
    for (const auto& name : result.StopNames) json.String(name);
    json.EndArray();
    json.Key("points").BeginArray();
    for (const auto& point : result.Points) {
        json.BeginObject();
        // Index counts from 0 and the number shown from 1, which matches the name of the point's
        // folder: index 41 is point 42.
        json.Key("n").Integer(static_cast<int64_t>(point.Index + 1));
        json.Key("x").Integer(static_cast<int64_t>(point.Coordinates[0]));
        // A sweep with one axis puts every point in row 0; the second coordinate is read only when
        // a second axis exists.
        json.Key("y").Integer(static_cast<int64_t>(sweep.Axes.size() > 1 ? point.Coordinates[1] : 0));
        json.Key("axes").BeginArray();
        // Covers every axis, also a third or later one that x and y leave out, and writes the
        // value's text instead of its index.
        for (size_t a = 0; a < sweep.Axes.size(); ++a) json.String(sweep.Axes[a].Values[point.Coordinates[a]]);
        json.EndArray();
        json.Key("result").String(OutcomeText(point.Result));
        json.Key("error").String(point.Error);
        json.Key("failures").BeginArray();
        for (const auto& failure : point.Failures) json.String(failure);
        json.EndArray();
        json.Key("highest").Number(point.HighestSpeed, 1);
        json.Key("stops").BeginArray();
        for (const auto& stop : point.Stops) {
            // The null holds the place, so entry i still belongs to entry i of stopNames. A point
            // that did not run has an empty array here, because its Stops were never sized.
            if (!stop) {
                json.Null();
                continue;
            }
            json.BeginObject();
            json.Key("allowed").Number(stop->Allowed, 1);
            json.Key("speed").Number(stop->Speed, 1);
            json.Key("braked").Bool(stop->Braked);
            OptionalNumber(json, "brakedAt", stop->BrakedAt);
            OptionalNumber(json, "stoppedAt", stop->StoppedAt);
            OptionalNumber(json, "margin", stop->StopMargin);
            json.Key("predicted").Bool(stop->Predicted);
            json.Key("safe").Number(stop->SafeSpeed, 1);
            json.Key("patternMargin").Number(stop->PatternMargin(), 1);
            json.EndObject();
        }
        json.EndArray();
        json.Key("report");
        // Kept alone is not enough: a point that did not run keeps a folder too, but one without
        // report.html.
        if (point.Kept && point.Result == SweepPoint::Outcome::Failed) {
            // A relative link with "/" on every platform.
            std::u8string link = (point.Kept->lexically_relative(result.Output) / "report.html").generic_u8string();
            // A u8string does not convert to std::string, so its bytes are copied. Point 7 of 12
            // gives "points/07/report.html".
            json.String(std::string(link.begin(), link.end()));
        } else
            json.Null();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Take();
}

std::string SweepPage(const SweepFile& sweep, const SweepResult& result, const std::string& summary) {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Nothing may come from the network: the page holds all it needs.
    page +=
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
        "style-src 'unsafe-inline'; img-src data:\">\n";
    // The file name can hold characters such as "&" or "<" that mean something in markup, hence
    // the escaping.
    page += "<title>" + report::EscapeMarkup("SfAts sweep: " + PathText(sweep.File.filename())) + "</title>\n<style>\n";
    page += report::PageStyle();
    page += "\n</style>\n</head>\n<body>\n<div id=\"sweep\"></div>\n";
    // The JSON type keeps the browser from running this block as a script. It stands before the
    // page's script, so the data is already in the document when that script starts.
    page += "<script id=\"sweep-data\" type=\"application/json\">" + SweepPageData(sweep, result, summary) +
            "</script>\n<script>\n";
    page += SweepPageScript();
    page += "\n</script>\n</body>\n</html>\n";
    return page;
}
}  // namespace simulator
