#pragma once
// A report page: one self-contained HTML file that carries the plotting
// library, the page's script and style, and the data of what it shows, so it
// opens from disk with no network and nothing installed. The page's script
// (page/report.js) offers the pieces (plots over time and location, strips,
// range selector, event list, cursor readout) and the views built from them;
// entry names the view the page calls with its data ("showRun" for a run or a
// replay).
#include <string>
#include <string_view>

namespace report {
struct PageContent {
    std::string Title;     // the page's title, plain text
    std::string Entry;     // the view function of the page's script
    std::string DataJson;  // its argument, a JSON object
};

std::string ReportPage(const PageContent& content);

// Text as HTML or SVG text and attribute values take it: & < > and " escaped.
std::string EscapeMarkup(std::string_view text);
}  // namespace report
