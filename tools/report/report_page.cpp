/*
 * Assembles a complete HTML page in one string. The order matters: the last script calls a
 * function of the page script and reads the data element, so both must come before it. Only the
 * title is escaped here. DataJson and Entry go in as they stand, so DataJson needs its "<" escaped
 * beforehand, as JsonQuoted does, and Entry must be a plain function name.
 */
#include "tools/report/report_page.hpp"

#include "tools/report/report_assets.hpp"

namespace report {
std::string EscapeMarkup(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Each input character is looked at once, so the "&" of an inserted entity is not escaped
        // again.
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string ReportPage(const PageContent& content) {
    std::string page;
    page.reserve(content.DataJson.size() + PlotLibraryScript().size() + PageScript().size() + 4096);
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Nothing may come from the network: the page holds all it needs.
    page +=
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
        "style-src 'unsafe-inline'; img-src data:\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "<title>" + EscapeMarkup(content.Title) + "</title>\n<style>\n";
    page += PlotLibraryStyle();
    page += "\n</style>\n<style>\n";
    page += PageStyle();
    page += "\n</style>\n</head>\n<body>\n<div id=\"report\"></div>\n";
    // With this type the browser does not run the content, but keeps it as text for JSON.parse.
    page += "<script id=\"report-data\" type=\"application/json\">";
    page += content.DataJson;
    page += "</script>\n<script>\n";
    page += PlotLibraryScript();
    page += "\n</script>\n<script>\n";
    page += PageScript();
    page += "\n</script>\n<script>\nSfAtsReport." + content.Entry +
            "(document.getElementById(\"report\"), JSON.parse(document.getElementById(\"report-data\").textContent));\n"
            "</script>\n</body>\n</html>\n";
    return page;
}
}  // namespace report
