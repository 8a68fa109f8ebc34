// windows_tables: the tables of the Windows system that the native build keeps,
// so that it reads file names and text as the 32-bit Windows build does under
// Wine: the file system's upper case of every UTF-16 unit, and code pages 936
// (GBK), 949 (EUC-KR) and 20932 (EUC-JP) with their user-defined characters.
//
//   windows_tables compact DUMP FOLDER   writes FOLDER/upcase.txt and FOLDER/cp<P>.txt
//                                        from the probe's output (windows_tables_probe)
//   windows_tables expand FOLDER OUT     writes the C++ source of the tables to OUT
//
// The kept form is small: upper case as runs, each code page as what the
// system's iconv does not read the same way (runs of pairs), with a digest of the
// whole table. Expanding rebuilds every table with iconv and fails when a digest
// does not match, so the native build reads exactly what Windows reads or does
// not build at all.
#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
constexpr uint32_t Invalid = 0xFFFF;
constexpr uint32_t CodePages[] = {936, 949, 20932};

// One code page as the Windows build decodes it: Single holds the byte alone
// (for a lead byte: at the end of the text), Pairs a lead byte with the byte after it.
struct CodePage {
    uint32_t Page = 0;
    std::array<bool, 256> Lead{};
    std::array<uint32_t, 256> Single{};
    std::vector<uint32_t> Pairs = std::vector<uint32_t>(65536, Invalid);

    uint64_t Digest() const {
        uint64_t hash = 0xcbf29ce484222325ull;
        auto add = [&](uint32_t value) {
            for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((value >> shift) & 0xFF)) * 0x100000001b3ull;
        };
        add(Page);
        for (unsigned byte = 0; byte < 256; ++byte) {
            add(Lead[byte]);
            add(Single[byte]);
            if (Lead[byte])
                for (unsigned trail = 0; trail < 256; ++trail) add(Pairs[byte << 8 | trail]);
        }
        return hash;
    }
};

std::vector<uint32_t> UpcaseOf(const std::map<uint32_t, uint32_t>& changed) {
    std::vector<uint32_t> upper(65536);
    for (uint32_t unit = 0; unit < 65536; ++unit) upper[unit] = unit;
    for (const auto& [unit, value] : changed) upper[unit] = value;
    return upper;
}

uint64_t UpcaseDigest(const std::vector<uint32_t>& upper) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint32_t value : upper) {
        hash = (hash ^ (value & 0xFF)) * 0x100000001b3ull;
        hash = (hash ^ (value >> 8)) * 0x100000001b3ull;
    }
    return hash;
}

const char* IconvName(uint32_t page) { return page == 936 ? "CP936" : page == 949 ? "CP949" : "EUC-JP"; }

// The system's iconv, one short sequence at a time: its single UTF-16 unit, else Invalid.
class Iconv {
public:
    explicit Iconv(uint32_t page) : _handle(iconv_open("UTF-16LE", IconvName(page))) {
        if (_handle == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv does not know ") + IconvName(page));
    }
    ~Iconv() { iconv_close(_handle); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    uint32_t Decode(std::initializer_list<unsigned> bytes) {
        char input[4];
        size_t length = 0;
        for (unsigned byte : bytes) input[length++] = static_cast<char>(byte);
        char output[16];
        char* in = input;
        char* out = output;
        size_t inLeft = length, outLeft = sizeof output;
        iconv(_handle, nullptr, nullptr, nullptr, nullptr);
        size_t result = iconv(_handle, &in, &inLeft, &out, &outLeft);
        if (result == static_cast<size_t>(-1) || inLeft != 0 || out - output != 2) return Invalid;
        return static_cast<unsigned char>(output[0]) | static_cast<unsigned char>(output[1]) << 8;
    }

private:
    iconv_t _handle;
};

// What the kept form is told apart from: iconv's reading. Code page 20932 writes
// a JIS X 0212 character as a lead byte and a byte below 0x80, which iconv
// reads as 0x8F, the lead byte and that byte with its high bit.
CodePage Base(uint32_t page, const std::array<bool, 256>& lead) {
    Iconv system(page);
    CodePage table;
    table.Page = page;
    table.Lead = lead;
    for (unsigned byte = 0; byte < 256; ++byte) {
        table.Single[byte] = lead[byte] ? Invalid : system.Decode({byte});
        if (!lead[byte]) continue;
        for (unsigned trail = 0; trail < 256; ++trail) {
            uint32_t& unit = table.Pairs[byte << 8 | trail];
            if (page != 20932 || trail >= 0x80 || byte == 0x8E)
                unit = system.Decode({byte, trail});
            else if (trail >= 0x21 && trail <= 0x7E)
                unit = system.Decode({0x8F, byte, trail | 0x80});
        }
    }
    return table;
}

std::string Hex(uint64_t value, int width = 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", width, static_cast<unsigned long long>(value));
    return text;
}
std::string Unit(uint32_t unit) { return unit == Invalid ? "-" : Hex(unit); }
uint32_t ParseUnit(const std::string& text) {
    return text == "-" ? Invalid : static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

std::string Header(const std::string& what) {
    return "# " + what +
           " as the 32-bit Windows build reads it under Wine, for the native build.\n"
           "# Generated by scripts/windows-tables; tools/windows_tables/windows_tables.cpp reads it.\n";
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Runs of consecutive units whose values are consecutive too (or all Invalid).
template <class Emit>
void Runs(const std::vector<std::pair<uint32_t, uint32_t>>& entries, Emit emit) {
    for (size_t start = 0; start < entries.size();) {
        size_t end = start + 1;
        auto next = [&](size_t at) {
            const auto& first = entries[start];
            uint32_t step = static_cast<uint32_t>(at - start);
            return entries[at].first == first.first + step &&
                   (first.second == Invalid
                        ? entries[at].second == Invalid
                        : entries[at].second != Invalid && entries[at].second == first.second + step);
        };
        while (end < entries.size() && next(end)) ++end;
        emit(entries[start].first, end - start, entries[start].second);
        start = end;
    }
}

int Compact(const std::string& dumpPath, const std::string& folder) {
    std::ifstream dump(dumpPath, std::ios::binary);
    if (!dump) throw std::runtime_error("cannot read " + dumpPath);
    std::map<uint32_t, uint32_t> upcase;
    std::map<uint32_t, CodePage> pages;
    CodePage* current = nullptr;
    for (std::string line; std::getline(dump, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::string kind, first, second;
        fields >> kind >> first >> second;
        if (kind == "upcase")
            upcase[ParseUnit(first)] = ParseUnit(second);
        else if (kind == "codepage") {
            current = &pages[static_cast<uint32_t>(std::stoul(first))];
            current->Page = static_cast<uint32_t>(std::stoul(first));
            current->Single.fill(Invalid);
        } else if (current == nullptr)
            throw std::runtime_error("unexpected line: " + line);
        else if (kind == "lead")
            current->Lead[ParseUnit(first)] = true;
        else if (kind == "single" || kind == "alone")
            current->Single[ParseUnit(first)] = ParseUnit(second);
        else if (kind == "pair")
            current->Pairs[ParseUnit(first)] = ParseUnit(second);
        else
            throw std::runtime_error("unexpected line: " + line);
    }

    // Upper case: runs of units with one difference to their upper case, every unit or every second one.
    std::vector<uint32_t> upper = UpcaseOf(upcase);
    std::string text = Header("The file system's upper case of each UTF-16 unit") +
                       "# upcase FIRST COUNT STEP DIFFERENCE: FIRST, FIRST + STEP, ... (COUNT units) upper-case to\n"
                       "# themselves plus DIFFERENCE; every other unit to itself.\n"
                       "digest " +
                       Hex(UpcaseDigest(upper), 16) + "\n";
    while (!upcase.empty()) {
        const uint32_t first = upcase.begin()->first;
        const int64_t difference = static_cast<int64_t>(upcase.begin()->second) - first;
        auto length = [&](uint32_t step) {
            uint32_t count = 0;
            for (auto found = upcase.find(first);
                 found != upcase.end() && static_cast<int64_t>(found->second) - found->first == difference;
                 found = upcase.find(first + count * step))
                ++count;
            return count;
        };
        const uint32_t step = length(2) > length(1) ? 2 : 1, count = length(step);
        text += "upcase " + Hex(first) + " " + std::to_string(count) + " " + std::to_string(step) + " " +
                std::to_string(difference) + "\n";
        for (uint32_t i = 0; i < count; ++i) upcase.erase(first + i * step);
    }
    WriteFile(folder + "/upcase.txt", text);

    for (uint32_t page : CodePages) {
        const CodePage& windows = pages.at(page);
        CodePage base = Base(page, windows.Lead);
        std::string kept =
            Header("Code page " + std::to_string(page)) +
            "# lead B C: B to C are lead bytes. single B U / alone B U: the byte B alone (a lead byte: at the end\n"
            "# of the text) decodes to U, \"-\": to nothing. pair BT N U: the N pairs from lead byte B\n"
            "# and byte T on decode to U, U + 1, ... Only where iconv reads otherwise.\n"
            "digest " +
            Hex(windows.Digest(), 16) + "\n";
        for (unsigned byte = 0; byte < 256; ++byte) {
            if (!windows.Lead[byte]) continue;
            unsigned last = byte;
            while (last + 1 < 256 && windows.Lead[last + 1]) ++last;
            kept += "lead " + Hex(byte, 2) + " " + Hex(last, 2) + "\n";
            byte = last;
        }
        for (unsigned byte = 0; byte < 256; ++byte)
            if (windows.Single[byte] != base.Single[byte])
                kept += std::string(windows.Lead[byte] ? "alone " : "single ") + Hex(byte, 2) + " " +
                        Unit(windows.Single[byte]) + "\n";
        std::vector<std::pair<uint32_t, uint32_t>> differences;
        for (uint32_t pair = 0; pair < 65536; ++pair)
            if (windows.Lead[pair >> 8] && windows.Pairs[pair] != base.Pairs[pair])
                differences.emplace_back(pair, windows.Pairs[pair]);
        Runs(differences, [&](uint32_t first, size_t count, uint32_t unit) {
            kept += "pair " + Hex(first, 4) + " " + std::to_string(count) + " " + Unit(unit) + "\n";
        });
        WriteFile(folder + "/cp" + std::to_string(page) + ".txt", kept);
    }
    return 0;
}

std::vector<std::vector<std::string>> ReadKept(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string part; fields >> part;) parts.push_back(part);
        lines.push_back(parts);
    }
    return lines;
}

uint64_t ParseDigest(const std::string& text) { return std::stoull(text, nullptr, 16); }

std::string Array(const std::vector<uint32_t>& values, size_t begin, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i % 16 == 0 ? "\n    " : " ") + std::string("0x") + Hex(values[begin + i], 4) + ",";
    return text;
}

int Expand(const std::string& folder, const std::string& outPath) {
    std::string source =
        "// Generated at build time by tools/windows_tables from src/platform/windows_tables; do not edit.\n"
        "#include \"platform/windows_tables.hpp\"\n\nnamespace platform::windows_tables {\nnamespace {\n";

    std::map<uint32_t, uint32_t> upcase;
    uint64_t upcaseDigest = 0;
    for (const auto& line : ReadKept(folder + "/upcase.txt")) {
        if (line.at(0) == "digest")
            upcaseDigest = ParseDigest(line.at(1));
        else if (line.at(0) == "upcase") {
            uint32_t first = ParseUnit(line.at(1));
            uint32_t count = static_cast<uint32_t>(std::stoul(line.at(2))),
                     step = static_cast<uint32_t>(std::stoul(line.at(3)));
            int64_t difference = std::stoll(line.at(4));
            for (uint32_t i = 0; i < count; ++i)
                upcase[first + i * step] = static_cast<uint32_t>(static_cast<int64_t>(first + i * step) + difference);
        } else
            throw std::runtime_error("upcase.txt: unexpected line " + line.at(0));
    }
    std::vector<uint32_t> upper = UpcaseOf(upcase);
    if (UpcaseDigest(upper) != upcaseDigest) throw std::runtime_error("upcase.txt: the digest does not match");
    std::string pages = "const char16_t* const UpcasePages[256] = {";
    for (uint32_t page = 0; page < 256; ++page) {
        bool changed = false;
        for (uint32_t unit = page << 8; unit < (page + 1) << 8; ++unit) changed = changed || upper[unit] != unit;
        if (!changed) {
            pages += std::string(page % 8 == 0 ? "\n    " : " ") + "nullptr,";
            continue;
        }
        source += "const char16_t Upcase" + Hex(page, 2) + "[256] = {" + Array(upper, page << 8, 256) + "\n};\n";
        pages += std::string(page % 8 == 0 ? "\n    " : " ") + "Upcase" + Hex(page, 2) + ",";
    }
    source += pages + "\n};\n";

    std::string list;
    for (uint32_t page : CodePages) {
        std::string file = "cp" + std::to_string(page) + ".txt";
        auto lines = ReadKept(folder + "/" + file);
        std::array<bool, 256> lead{};
        uint64_t digest = 0;
        for (const auto& line : lines) {
            if (line.at(0) == "lead")
                for (uint32_t byte = ParseUnit(line.at(1)); byte <= ParseUnit(line.at(2)); ++byte) lead[byte] = true;
            if (line.at(0) == "digest") digest = ParseDigest(line.at(1));
        }
        CodePage table = Base(page, lead);
        for (const auto& line : lines) {
            if (line.at(0) == "single" || line.at(0) == "alone")
                table.Single[ParseUnit(line.at(1))] = ParseUnit(line.at(2));
            else if (line.at(0) == "pair") {
                uint32_t first = ParseUnit(line.at(1)), count = static_cast<uint32_t>(std::stoul(line.at(2)));
                uint32_t unit = ParseUnit(line.at(3));
                for (uint32_t i = 0; i < count; ++i) table.Pairs[first + i] = unit == Invalid ? Invalid : unit + i;
            } else if (line.at(0) != "lead" && line.at(0) != "digest")
                throw std::runtime_error(file + ": unexpected line " + line.at(0));
        }
        if (table.Digest() != digest)
            throw std::runtime_error(file + ": the digest does not match: this system's iconv reads code page " +
                                     std::to_string(page) +
                                     " otherwise than the one the table was kept with; run "
                                     "scripts/windows-tables again");
        std::string name = "Cp" + std::to_string(page);
        std::vector<uint32_t> single(table.Single.begin(), table.Single.end());
        source += "const char16_t " + name + "Single[256] = {" + Array(single, 0, 256) + "\n};\n";
        std::string leadIndex;
        std::vector<uint32_t> pairs;
        unsigned leads = 0;
        for (unsigned byte = 0; byte < 256; ++byte) {
            leadIndex += (byte % 16 == 0 ? "\n    " : " ") + std::to_string(table.Lead[byte] ? leads : 255) + ",";
            if (!table.Lead[byte]) continue;
            ++leads;
            pairs.insert(pairs.end(), table.Pairs.begin() + (byte << 8), table.Pairs.begin() + ((byte + 1) << 8));
        }
        if (leads >= 255) throw std::runtime_error(file + ": too many lead bytes");
        source += "const uint8_t " + name + "LeadIndex[256] = {" + leadIndex + "\n};\n";
        source += "const char16_t " + name + "Pairs[" + std::to_string(pairs.size()) + "] = {" +
                  Array(pairs, 0, pairs.size()) + "\n};\n";
        list += "    {" + std::to_string(page) + ", " + name + "Single, " + name + "LeadIndex, " + name + "Pairs},\n";
    }
    source += "const CodePageTable Tables[] = {\n" + list + "};\n}  // namespace\n\n";
    source +=
        "char16_t Upcase(char16_t unit) {\n"
        "    const char16_t* page = UpcasePages[unit >> 8];\n"
        "    return page == nullptr ? unit : page[unit & 0xFF];\n"
        "}\n\n"
        "const CodePageTable* FindCodePage(uint32_t codePage) {\n"
        "    for (const CodePageTable& table : Tables)\n"
        "        if (table.CodePage == codePage) return &table;\n"
        "    return nullptr;\n"
        "}\n"
        "}  // namespace platform::windows_tables\n";
    WriteFile(outPath, source);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    try {
        std::string command = argc > 1 ? argv[1] : "";
        if (command == "compact" && argc == 4) return Compact(argv[2], argv[3]);
        if (command == "expand" && argc == 4) return Expand(argv[2], argv[3]);
        std::cerr << "usage: windows_tables compact DUMP FOLDER | expand FOLDER OUT\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "windows_tables: " << error.what() << '\n';
        return 1;
    }
}
