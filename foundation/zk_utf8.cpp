/*
 * Converts text both ways between UTF-16 and UTF-8, one code point at a time. The way to UTF-8
 * accepts any input: AppendUtf16AsUtf8 joins surrogate pairs, substitutes U+FFFD for loners and
 * reports that through its result, which Utf16ToUtf8 drops. The way back is strict and gives the
 * whole text or nothing.
 */
#include "foundation/zk_utf8.h"

#include <cstdint>

namespace torvane::foundation {

namespace {

// Does no checking of its own, so callers must pass at most 0x10FFFF and no surrogate. U+0634
// takes the two-byte branch: 0x634 >> 6 is 0x18, giving D8, and the low six bits 0x34 give B4.
void AppendCodePoint(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

bool AppendUtf16AsUtf8(std::string& out, std::u16string_view text) {
    bool wellFormed = true;
    const size_t n = text.size();
    out.reserve(out.size() + n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            const uint32_t low = text[++i];
            // D83D DE42 gives 0x10000 + 0xF400 + 0x242 = 0x1F642. The ++i above has already
            // consumed the low half.
            AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendCodePoint(out, 0xFFFD);
            wellFormed = false;
        } else {
            AppendCodePoint(out, u);
        }
    }
    return wellFormed;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    AppendUtf16AsUtf8(out, text);
    return out;
}

bool Utf8ToUtf16(std::string_view text, std::u16string* out) {
    // Built aside so that a failure leaves *out alone. The reserve suffices, as no sequence yields
    // more units than it has bytes.
    std::u16string r;
    r.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        char32_t c;
        size_t n;
        if (b0 < 0x80) {
            c = b0;
            // Leads C0 and C1 are refused because they could only start overlong two-byte forms,
            // so the check after the loop needs no case for n == 2.
            n = 1;
        } else if (b0 >= 0xC2 && b0 < 0xE0) {
            c = b0 & 0x1F;
            n = 2;
        } else if (b0 >= 0xE0 && b0 < 0xF0) {
            c = b0 & 0x0F;
            n = 3;
        } else if (b0 >= 0xF0 && b0 < 0xF5) {
            c = b0 & 0x07;
            n = 4;
        } else {
            return false;
        }
        if (i + n > text.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            c = (c << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c < 0xE000))
            return false;
        if (c >= 0x10000) {
            r += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            r += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            r += static_cast<char16_t>(c);
        }
        i += n;
    }
    *out = std::move(r);
    return true;
}

} // namespace torvane::foundation
