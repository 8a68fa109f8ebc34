#pragma once
// A map from text keys that keeps its entries in the order they were added.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

template <class Value>
class AtsOrderedMap {
public:
    using Entry = std::pair<std::string, Value>;

    // Adds key with value at the end; false (and no change) when key is present.
    bool TryAdd(std::string key, Value value) {
        auto [position, added] = _index.try_emplace(key, _entries.size());
        if (!added) return false;
        _entries.emplace_back(std::move(key), std::move(value));
        return true;
    }

    // The value of key, added (default-constructed) at the end when missing;
    // the flag tells whether it was added.
    std::pair<Value*, bool> FindOrAdd(std::string_view key) {
        auto [position, added] = _index.try_emplace(std::string(key), _entries.size());
        if (added) _entries.emplace_back(std::string(key), Value{});
        return {&_entries[position->second].second, added};
    }

    const Value* Find(std::string_view key) const {
        auto found = _index.find(key);
        return found == _index.end() ? nullptr : &_entries[found->second].second;
    }
    Value* Find(std::string_view key) {
        auto found = _index.find(key);
        return found == _index.end() ? nullptr : &_entries[found->second].second;
    }

    const std::vector<Entry>& Entries() const { return _entries; }
    size_t Size() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::vector<Entry> _entries;
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> _index;
};
