#pragma once
// Reads a fuzzer's input front to back as a script. Every value takes only the
// bytes its range needs and an exhausted input reads as zeros, so a mutation
// changes the values near it and cutting the tail of an input cuts its last steps.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace fuzz {
class InputScript {
public:
    InputScript(const uint8_t* data, size_t size) : _data(data), _size(size) {}

    size_t Remaining() const { return _size - _position; }

    uint8_t Byte() { return _position < _size ? _data[_position++] : 0; }

    bool Bool() { return (Byte() & 1) != 0; }

    // A value in [low, high], read big-endian from as few bytes as the range needs.
    template <class T>
    T InRange(T low, T high) {
        static_assert(std::is_integral_v<T>);
        using Unsigned = std::make_unsigned_t<T>;
        uint64_t range = static_cast<Unsigned>(static_cast<Unsigned>(high) - static_cast<Unsigned>(low));
        uint64_t value = 0;
        for (uint64_t covered = 0; covered < range; covered = (covered << 8) | 0xFF) value = (value << 8) | Byte();
        if (range != std::numeric_limits<uint64_t>::max()) value %= range + 1;
        return static_cast<T>(static_cast<Unsigned>(static_cast<Unsigned>(low) + static_cast<Unsigned>(value)));
    }

    template <class T>
    T Any() {
        return InRange(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }

    // A count from one byte, at most limit: below 128 the byte's low four bits
    // (0 to 15); from 128 on a logarithmic scale up to 61440 (a 4-bit exponent
    // and a 3-bit mantissa: 1, 2-3, 4-7, ...). A few bytes of input thus stand
    // for long runs, long lines and large files, while most values stay small.
    uint32_t Count(uint32_t limit) {
        uint8_t code = Byte();
        uint32_t value = code < 128 ? code & 15u : ((8u + (code & 7u)) << ((code >> 3) & 15u)) >> 3;
        return value < limit ? value : limit;
    }

    template <class T, size_t N>
    const T& Pick(const std::array<T, N>& choices) {
        return choices[InRange<size_t>(0, N - 1)];
    }

    // Up to maxLength bytes of the input as they stand.
    std::string Text(size_t maxLength) {
        size_t length = InRange<size_t>(0, maxLength);
        if (length > Remaining()) length = Remaining();
        std::string text(reinterpret_cast<const char*>(_data + _position), length);
        _position += length;
        return text;
    }

    // A value of T from its bytes (any bit pattern, NaNs included).
    template <class T>
    T Raw() {
        static_assert(std::is_trivially_copyable_v<T>);
        std::array<unsigned char, sizeof(T)> bytes{};
        for (auto& byte : bytes) byte = Byte();
        T value;
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _position = 0;
};
// The last steps of calls (up to 16) again, a number of times: long journeys from a few bytes.
// Take is asked before each call and ends the repetition when it answers false (the budget is spent).
inline std::function<void()> RepeatLastCalls(InputScript& script, const std::vector<std::function<void()>>& calls,
                                             bool (*take)()) {
    size_t count = std::min<size_t>(calls.size(), script.InRange(1, 16));
    uint32_t times = script.Count(60000);
    size_t first = calls.size() - count;
    // Nothing to repeat (the first step): no loop, which would cost time and no call of the budget.
    if (count == 0) return [] {};
    return [&calls, first, count, times, take] {
        for (uint32_t time = 0; time < times; ++time)
            for (size_t i = first; i < first + count; ++i) {
                if (!take()) return;
                calls[i]();
            }
    };
}
}  // namespace fuzz
