// Character classes and bounded searches shared by the string-block search
// helpers and the OBJ reader. Templates over the code unit: char for 8-bit
// text, char16_t for UTF-16 text; both follow one grammar on ASCII units.
#ifndef TORVANE_IO_TEXT_SCAN_INTERNAL_H
#define TORVANE_IO_TEXT_SCAN_INTERNAL_H

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace torvane::io {

// The unit's value as an unsigned number (8-bit text may have signed chars).
template <class C>
inline uint32_t Unit(C c) {
    return static_cast<uint32_t>(static_cast<std::make_unsigned_t<C>>(c));
}

// Keyword ("name") characters: the letters B to Y, b to y and the underscore.
inline bool IsNameUnit(uint32_t u) {
    return (u - 'B' <= 'Y' - 'B') || (u - 'b' <= 'y' - 'b') || u == '_';
}

inline bool IsDigitUnit(uint32_t u) {
    return u - '0' <= 9;
}

inline bool IsLineBreakUnit(uint32_t u) {
    return u == '\r' || u == '\n' || u == 0;
}

// The number of units before the terminating zero.
template <class C>
inline int64_t TextLength(const C* text) {
    return static_cast<int64_t>(std::char_traits<C>::length(text));
}

// The index of the first unit in [start, end) that satisfies pred, or -1.
template <class C, class Pred>
inline int64_t FindFirst(const C* text, int64_t end, int64_t start, Pred pred) {
    if (start < 0) start = 0;
    for (int64_t i = start; i < end; ++i)
        if (pred(Unit(text[i]))) return i;
    return -1;
}

// As FindFirst, but returns end when no unit matches.
template <class C, class Pred>
inline int64_t FindFirstOrEnd(const C* text, int64_t end, int64_t start, Pred pred) {
    const int64_t i = FindFirst(text, end, start, pred);
    return i < 0 ? end : i;
}

// The index of the first unit in [start, end) equal to one of four ASCII
// values (repeat one to look for fewer), or end.
template <class C>
inline int64_t FindAnyOf4OrEnd(const C* text, int64_t end, int64_t start, uint32_t a, uint32_t b,
                               uint32_t c, uint32_t d) {
    for (int64_t i = start < 0 ? 0 : start; i < end; ++i) {
        const uint32_t u = Unit(text[i]);
        if (u == a || u == b || u == c || u == d) return i;
    }
    return end;
}

// 8-bit text: eight bytes at a time. A byte equal to x makes (w ^ x) zero,
// and the classic zero-byte test flags it; borrows can only flag bytes above
// a real match, so the lowest flag is exact.
inline int64_t FindAnyOf4OrEnd(const char* text, int64_t end, int64_t start, uint32_t a, uint32_t b,
                               uint32_t c, uint32_t d) {
    int64_t i = start < 0 ? 0 : start;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
        const uint64_t ma = kOnes * a, mb = kOnes * b, mc = kOnes * c, md = kOnes * d;
        auto zero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
        for (; i + 8 <= end; i += 8) {
            uint64_t w;
            std::memcpy(&w, text + i, sizeof(w));
            const uint64_t hit = zero(w ^ ma) | zero(w ^ mb) | zero(w ^ mc) | zero(w ^ md);
            if (hit != 0) return i + std::countr_zero(hit) / 8;
        }
    }
    for (; i < end; ++i) {
        const uint32_t u = Unit(text[i]);
        if (u == a || u == b || u == c || u == d) return i;
    }
    return end;
}

// The end of the statement that starts at start: the first "#", CR, LF or
// zero unit, or end.
template <class C>
inline int64_t FindStatementEnd(const C* text, int64_t end, int64_t start) {
    return FindAnyOf4OrEnd(text, end, start, '#', '\r', '\n', 0);
}

// The first CR, LF or zero unit, or end.
template <class C>
inline int64_t FindLineBreak(const C* text, int64_t end, int64_t start) {
    return FindAnyOf4OrEnd(text, end, start, '\r', '\n', 0, 0);
}

} // namespace torvane::io

#endif
