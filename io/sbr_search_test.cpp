/*
 * Runs the 8-bit and UTF-16 search helpers over short texts whose expected indices can be counted
 * by hand. The 8-bit cases sit in a table covering range limits, listed zeros and null text; the
 * UTF-16 calls repeat the main searches and add units wider than a byte.
 */
#include "io/sbr_search.h"

#include <string>

#include <gtest/gtest.h>

namespace torvane::io::test {

TEST(SbrSearch, FindsTheFirstMatchInsideTheRange) {
    const char* text = "  v_x1 #\0tail";
    // Counts past the embedded zero: "#" is at 7, the zero at 8 and "tail" at 9 to 12.
    const int64_t n = 13;
    // Has no terminator of its own; the zero is a listed unit and is included in the length 2
    // passed below.
    const char list[] = {'#', '\0'};
    struct Case {
        const char* what;
        int64_t got, want;
    } cases[] = {
        {"char", SBR_FindIndexOfFirst_CharA(text, n, 0, 'x'), 4},
        {"char from start", SBR_FindIndexOfFirst_CharA(text, n, 5, 'x'), -1},
        {"char before end", SBR_FindIndexOfFirst_CharA(text, 4, 0, 'x'), -1},
        {"not char", SBR_FindIndexOfFirst_NotCharA(text, n, 0, ' '), 2},
        {"char in list", SBR_FindIndexOfFirst_CharInListA(text, n, 0, list, 2), 7},
        {"zero in list", SBR_FindIndexOfFirst_CharInListA(text, n, 8, list, 2), 8},
        {"not in list", SBR_FindIndexOfFirst_NotCharInListA(text, n, 7, list, 2), 9},
        {"name", SBR_FindIndexOfFirst_NameA(text, n, 0), 2},
        {"not name", SBR_FindIndexOfFirst_NotNameA(text, n, 2), 5},
        // A, Z, a and z are not name characters.
        {"name letters", SBR_FindIndexOfFirst_NameA("AZaz_", 0, 0), 4},
        {"zero-terminated", SBR_FindIndexOfFirst_CharA(text, 0, 0, 't'), -1},
        {"negative start", SBR_FindIndexOfFirst_CharA(text, n, -5, ' '), 0},
        {"null text", SBR_FindIndexOfFirst_NameA(nullptr, 5, 0), -1},
    };
    // The searches already ran while the table was built; EXPECT_EQ lets the loop report every
    // mismatch by name.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    const std::u16string wide = u"  v_x1 #";
    const char16_t wlist[] = {u'#'};
    EXPECT_EQ(SBR_FindIndexOfFirst_CharW(wide.c_str(), 0, 0, u'x'), 4);
    EXPECT_EQ(SBR_FindIndexOfFirst_NotCharW(wide.c_str(), 0, 0, u' '), 2);
    EXPECT_EQ(SBR_FindIndexOfFirst_CharInListW(wide.c_str(), 0, 0, wlist, 1), 7);
    // The range [7, 8) holds only the listed "#", so nothing is left to find.
    EXPECT_EQ(SBR_FindIndexOfFirst_NotCharInListW(wide.c_str(), 0, 7, wlist, 1), -1);
    EXPECT_EQ(SBR_FindIndexOfFirst_NameW(wide.c_str(), 0, 0), 2);
    EXPECT_EQ(SBR_FindIndexOfFirst_NotNameW(wide.c_str(), 0, 2), 5);
    // A unit beyond 8 bits is never mistaken for its low byte.
    EXPECT_EQ(SBR_FindIndexOfFirst_CharW(u"\u0178x", 0, 0, u'x'), 1);
    // U+0176 has the low byte 0x76, which is "v"; a search cut to 8 bits would return 0.
    EXPECT_EQ(SBR_FindIndexOfFirst_NameW(u"\u0176v", 0, 0), 1);
}

} // namespace torvane::io::test
