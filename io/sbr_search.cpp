// String-block search helpers, one template per search instantiated for
// 8-bit and UTF-16 text.
#include "io/sbr_search.h"

#include "io/text_scan_internal.h"

namespace {

using torvane::io::FindFirst;
using torvane::io::IsNameUnit;
using torvane::io::TextLength;
using torvane::io::Unit;

// Common path of all the searches. A positive end is taken as it is, so the range may run across
// zero units and the caller must own that many; a start at or past end gives -1.
template <class C, class Pred>
int64_t Search(const C* text, int64_t end, int64_t start, Pred pred) {
    // This must come before the length is measured, which reads through the pointer.
    if (text == nullptr) return -1;
    // An end of 0 therefore means the whole text, not an empty range: "AZaz_" with end 0 is
    // searched up to 5.
    if (end <= 0) end = TextLength(text);
    return FindFirst(text, end, start, pred);
}

// Compares widened values on both sides. Where char is signed, a raw byte 0xE9 would turn into
// 0xFFFFFFE9 and miss the 0xE9 that Unit made of the text.
template <class C>
bool InList(uint32_t u, const C* list, int32_t listLength) {
    // A null list counts as empty, as does a length of 0 or less. The negated search then accepts
    // the first unit in the range.
    if (list == nullptr) return false;
    for (int32_t i = 0; i < listLength; ++i)
        if (Unit(list[i]) == u) return true;
    return false;
}

template <class C>
int64_t FindChar(const C* text, int64_t end, int64_t start, C c, bool match) {
    const uint32_t want = Unit(c);
    // Comparing the test with match serves both directions: with match false, the first unit that
    // differs from c is accepted.
    return Search(text, end, start, [=](uint32_t u) { return (u == want) == match; });
}

template <class C>
int64_t FindInList(const C* text, int64_t end, int64_t start, const C* list, int32_t listLength,
                   bool match) {
    // The list is scanned again for each unit of text, so the cost grows with the range times the
    // list length.
    return Search(text, end, start,
                  [=](uint32_t u) { return InList(u, list, listLength) == match; });
}

// The two directions together cut out a name: in "  v_x1 #" match true from 0 gives 2, then match
// false from 2 gives 5, so the name is [2, 5). The digit ends it.
template <class C>
int64_t FindName(const C* text, int64_t end, int64_t start, bool match) {
    return Search(text, end, start, [=](uint32_t u) { return IsNameUnit(u) == match; });
}

} // namespace

extern "C" {

int64_t SBR_FindIndexOfFirst_CharA(const char* text, int64_t end, int64_t start, char c) {
    return FindChar(text, end, start, c, true);
}
int64_t SBR_FindIndexOfFirst_NotCharA(const char* text, int64_t end, int64_t start, char c) {
    return FindChar(text, end, start, c, false);
}
int64_t SBR_FindIndexOfFirst_CharInListA(const char* text, int64_t end, int64_t start,
                                         const char* list, int32_t listLength) {
    return FindInList(text, end, start, list, listLength, true);
}
int64_t SBR_FindIndexOfFirst_NotCharInListA(const char* text, int64_t end, int64_t start,
                                            const char* list, int32_t listLength) {
    return FindInList(text, end, start, list, listLength, false);
}
int64_t SBR_FindIndexOfFirst_NameA(const char* text, int64_t end, int64_t start) {
    return FindName(text, end, start, true);
}
// A name that runs up to end gives -1, not end, so a caller looking for the end of a name must
// handle that case.
int64_t SBR_FindIndexOfFirst_NotNameA(const char* text, int64_t end, int64_t start) {
    return FindName(text, end, start, false);
}

// Compares single 16-bit units. A character above U+FFFF takes two of them, so it cannot be passed
// as c.
int64_t SBR_FindIndexOfFirst_CharW(const char16_t* text, int64_t end, int64_t start, char16_t c) {
    return FindChar(text, end, start, c, true);
}
int64_t SBR_FindIndexOfFirst_NotCharW(const char16_t* text, int64_t end, int64_t start,
                                      char16_t c) {
    return FindChar(text, end, start, c, false);
}
int64_t SBR_FindIndexOfFirst_CharInListW(const char16_t* text, int64_t end, int64_t start,
                                         const char16_t* list, int32_t listLength) {
    return FindInList(text, end, start, list, listLength, true);
}
int64_t SBR_FindIndexOfFirst_NotCharInListW(const char16_t* text, int64_t end, int64_t start,
                                            const char16_t* list, int32_t listLength) {
    return FindInList(text, end, start, list, listLength, false);
}
int64_t SBR_FindIndexOfFirst_NameW(const char16_t* text, int64_t end, int64_t start) {
    return FindName(text, end, start, true);
}
int64_t SBR_FindIndexOfFirst_NotNameW(const char16_t* text, int64_t end, int64_t start) {
    return FindName(text, end, start, false);
}

} // extern "C"
