/*
 * Checks both conversions with tables of literal input and expected output; the text in what names
 * the failing row.
 */
#include "foundation/zk_utf8.h"

#include <gtest/gtest.h>

namespace torvane::foundation::test {
namespace {

TEST(Utf8, Utf16BecomesUtf8AndLoneSurrogatesBecomeReplacements) {
    // Where a plain b follows the bytes of U+FFFD, the literal is split, because a hex escape
    // takes in every hex digit after it and would swallow the b.
    const struct {
        const char* what;
        std::u16string text;
        std::string want;
        bool wellFormed;
    } cases[] = {
        {"empty", u"", "", true},
        {"one to three bytes", u"a\u00e9\u0634", "a\xc3\xa9\xd8\xb4", true},
        {"a pair is one code point", u"x\U0001F642y", "x\xf0\x9f\x99\x82y", true},
        {"a high surrogate alone", std::u16string{u'a', char16_t(0xD83D), u'b'},
         "a\xef\xbf\xbd"
         "b",
         false},
        {"a low surrogate first", std::u16string{char16_t(0xDE42), char16_t(0xD83D)},
         "\xef\xbf\xbd\xef\xbf\xbd", false},
        {"a high surrogate last", std::u16string{u'z', char16_t(0xDBFF)}, "z\xef\xbf\xbd", false},
        {"the last code point", u"\U0010FFFF", "\xf4\x8f\xbf\xbf", true},
    };
    for (const auto& c : cases) {
        // The prefix shows that the function appends to existing text instead of replacing it.
        std::string out = "kept:";
        EXPECT_EQ(AppendUtf16AsUtf8(out, c.text), c.wellFormed) << c.what;
        EXPECT_EQ(out, "kept:" + c.want) << c.what;
        EXPECT_EQ(Utf16ToUtf8(c.text), c.want) << c.what;
    }
}

// Each invalid row breaks a different rule of the decoder, from the lead byte to the final range
// check.
TEST(Utf8, OnlyValidUtf8BecomesUtf16) {
    const struct {
        const char* what;
        std::string text;
        bool valid;
        std::u16string want;
    } cases[] = {
        {"ascii and Persian", "a \xd8\xb4", true, u"a \u0634"},
        {"four bytes make a pair", "\xf0\x9f\x99\x82", true, u"\U0001F642"},
        {"a stray continuation byte", "a\x80", false, u""},
        {"a missing continuation byte", "\xe2\x82", false, u""},
        {"an overlong slash", "\xc0\xaf", false, u""},
        {"an overlong three-byte form", "\xe0\x80\xaf", false, u""},
        {"an encoded surrogate", "\xed\xa0\x80", false, u""},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false, u""},
    };
    for (const auto& c : cases) {
        // A refused text must leave this value in place, so a partly decoded result would fail the
        // comparison below.
        std::u16string out = u"untouched";
        EXPECT_EQ(Utf8ToUtf16(c.text, &out), c.valid) << c.what;
        EXPECT_EQ(out, c.valid ? c.want : u"untouched") << c.what;
    }
}

} // namespace
} // namespace torvane::foundation::test
