// Character classes and bounded searches shared by the string-block search
// helpers and the OBJ reader. Templates over the code unit: char for 8-bit
// text, char16_t for UTF-16 text; both follow one grammar on ASCII units.
#ifndef TORVANE_IO_TEXT_SCAN_INTERNAL_H
#define TORVANE_IO_TEXT_SCAN_INTERNAL_H

#include <cstdint>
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

// Ends of a statement: a comment start, a line end or a zero unit.
inline bool IsStatementEndUnit(uint32_t u) {
    return u == '#' || u == '\r' || u == '\n' || u == 0;
}

inline bool IsLineBreakUnit(uint32_t u) {
    return u == '\r' || u == '\n' || u == 0;
}

// The number of units before the terminating zero.
template <class C>
inline int64_t TextLength(const C* text) {
    int64_t n = 0;
    while (text[n] != 0) ++n;
    return n;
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

} // namespace torvane::io

#endif
