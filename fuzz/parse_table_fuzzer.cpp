// ParseTable on arbitrary text; checks the invariants of a parsed table.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_checks.hpp"
#include "parameter_files/ats_parser.hpp"
#include "platform/ats_error.hpp"

// Parses the bytes as a table and compares the pairs of each track with lookup by key. Text
// refused with InvalidOperationError passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        AtsTable table = AtsParser::ParseTable(body, "fuzz.csv");
        for (int32_t t = 0; t < table.Length(); ++t) {
            const AtsTable::Track track = table[t];
            std::set<std::string> keys;
            for (int32_t i = 0; i < track.Length(); ++i) {
                const auto& [key, value] = track[i];
                fuzz::Require(!key.empty() && !value.empty(), "empty key or value");
                // The set is new for each track, so a key may recur in another track but not
                // within one.
                fuzz::Require(keys.insert(std::string(key)).second, "repeated key in a track");
                fuzz::Require(key.find(',') == std::string::npos && value.find(',') == std::string::npos, "comma");
                fuzz::Require(track[key] == value, "key lookup");
            }
        }
        try {
            // Valid indexes end at Length() - 1, so an empty table is asked for 0 here.
            table[table.Length()];
            // Reached only if the indexer returned; the abort cannot be caught below.
            fuzz::Require(false, "index past the end");
        } catch (const IndexOutOfRangeError&) {
        }
    } catch (const InvalidOperationError&) {
    }
    return 0;
}
