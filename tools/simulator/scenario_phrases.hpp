#pragma once
// Tables of phrases: each entry of a grammar table starts with its lead words
// ("white lamp", "stops between"); the next words of a line pick the entry,
// and a line that fits none is told which ones it could have been.
#include <algorithm>
#include <string>
#include <vector>

#include "tools/simulator/scenario_words.hpp"

namespace simulator::scenario_text {

// The words that start an entry, separated by blanks; "doors|door" takes either.
inline std::vector<std::vector<std::string>> LeadWords(const char* lead) {
    std::vector<std::vector<std::string>> words;
    for (const auto& word : Tokenize(lead)) {
        std::vector<std::string> choices;
        for (size_t begin = 0; begin <= word.size();) {
            size_t bar = std::min(word.find('|', begin), word.size());
            choices.push_back(word.substr(begin, bar - begin));
            begin = bar + 1;
        }
        words.push_back(std::move(choices));
    }
    return words;
}

// How many of an entry's lead words come next.
inline size_t LeadMatched(const std::vector<std::vector<std::string>>& lead, const Words& words) {
    size_t matched = 0;
    while (matched < lead.size() &&
           std::find(lead[matched].begin(), lead[matched].end(), words.Peek(matched)) != lead[matched].end())
        ++matched;
    return matched;
}

// The entry whose lead words come next, the longest one if several do; its
// lead words are taken. None: "expected <expected>"; a lead begun but not
// finished: "expected 'lamp' after 'white'".
template <class Entry>
const Entry& Match(Words& words, const std::vector<Entry>& entries, const std::string& expected) {
    const Entry* best = nullptr;
    size_t bestLength = 0, begun = 0;
    for (const auto& entry : entries) {
        auto lead = LeadWords(entry.Lead);
        size_t matched = LeadMatched(lead, words);
        if (matched < lead.size()) {
            begun = std::max(begun, matched);
        } else if (matched > bestLength) {
            best = &entry;
            bestLength = matched;
        }
    }
    if (best) {
        words.Skip(bestLength);
        return *best;
    }
    if (begun == 0) words.Expected(expected);
    std::vector<std::string> next;
    std::string after;
    for (const auto& entry : entries) {
        auto lead = LeadWords(entry.Lead);
        if (LeadMatched(lead, words) != begun) continue;
        after = lead[begun - 1].front();
        std::string word = Quoted(lead[begun].front());
        if (std::find(next.begin(), next.end(), word) == next.end()) next.push_back(word);
    }
    words.Skip(begun);
    words.Expected(ListOf(next, ", ", " or ") + " after " + Quoted(after));
}

template <class Entry>
std::vector<std::string> ShownOf(const std::vector<Entry>& entries, bool quoted) {
    std::vector<std::string> shown;
    for (const auto& entry : entries) shown.push_back(quoted ? Quoted(entry.Shown) : std::string(entry.Shown));
    return shown;
}

}  // namespace simulator::scenario_text
