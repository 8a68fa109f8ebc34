// ParseIni on arbitrary text, then every lookup and number conversion on the result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_checks.hpp"
#include "parameter_files/ats_number_syntax.hpp"
#include "parameter_files/ats_parser.hpp"
#include "platform/unicode.hpp"
#include "platform/ats_error.hpp"

// Hands the input bytes to the parser as they are and compares what iteration over the sections
// and pairs yields with what the indexers return. A failed Require aborts, so no handler here can
// swallow it, while the exception types caught are accepted answers to malformed text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        AtsIni ini = AtsParser::ParseIni(body, "fuzz\\file.ini");
        for (const auto& [name, section] : ini.SectionDictionary()) {
            fuzz::Require(!name.empty() && name.find_first_of("[|]") == std::string::npos, "section name");
            fuzz::Require(ini[name].Name() == section.Name() && ini[name].GetPairArray() == section.GetPairArray(),
                          "section lookup");
            for (const auto& [key, value] : section.GetPairArray()) {
                fuzz::Require(key.find_first_of("\t |\r\n") == std::string::npos, "key characters");
                fuzz::Require(platform::LeadingWhiteSpaceLength(value) == 0, "value start");
                fuzz::Require(value.find_first_of("\r\n#;|") == std::string::npos, "value characters");
                // If the array held one key twice with different values, the lookup could match
                // only one of them and this would fail.
                fuzz::Require(section[key] == value, "key lookup");
                // Each conversion has its own try, so a value that one rejects still reaches the
                // others.
                try {
                    AtsNumberSyntax::ParseInt32(value);
                } catch (const FormatError&) {
                } catch (const OverflowError&) {
                }
                try {
                    AtsNumberSyntax::ParseFp32(value);
                } catch (const FormatError&) {
                } catch (const OverflowError&) {
                }
                try {
                    AtsNumberSyntax::ParseFp64(value);
                } catch (const FormatError&) {
                } catch (const OverflowError&) {
                }
                try {
                    AtsNumberSyntax::ParseBoolean(value);
                } catch (const FormatError&) {
                }
            }
        }
        // The input may itself define this section, so a normal return passes just as
        // KeyNotFoundError does.
        try {
            ini["no such section"];
        } catch (const KeyNotFoundError&) {
        }
    } catch (const InvalidArgumentError&) {
    }
    return 0;
}
