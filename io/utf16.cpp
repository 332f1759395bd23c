// UTF-16 to UTF-8 conversion for the W entry points of the io library.
#include "io/utf16_internal.h"

#include <cstdint>

namespace torvane::io {

namespace {

// Picks one to four bytes by range and does not reject surrogates; the caller replaces those
// first.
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
        // U+1F600 becomes F0 9F 98 80.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

bool AppendUtf16AsUtf8(std::string& out, const char16_t* text, size_t n) {
    bool wellFormed = true;
    // A lower bound: each unit yields at least one byte, and non-ASCII text may still grow the
    // string.
    out.reserve(out.size() + n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = text[i];
        // The check on i + 1 keeps a high surrogate at the end of the text from reading past it.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            const uint32_t low = text[++i];
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Only this unit is replaced; the next is examined afresh, so D83D 0041 keeps its "A".
            AppendCodePoint(out, 0xFFFD);
            wellFormed = false;
        } else {
            AppendCodePoint(out, u);
        }
    }
    return wellFormed;
}

// The text must not be null and must have a terminator, since nothing else stops the loop.
size_t Utf16Length(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

} // namespace torvane::io
