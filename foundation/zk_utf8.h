// Conversions between UTF-16 (the W entry points, object names) and UTF-8
// (file names handed to the system, names written into files). C++ only.
//
// Threads: any thread; the functions keep no state.
#ifndef TORVANE_FOUNDATION_ZK_UTF8_H
#define TORVANE_FOUNDATION_ZK_UTF8_H

#include <string>
#include <string_view>

namespace torvane::foundation {

// Appends the UTF-8 form of text to out. An unpaired surrogate becomes
// U+FFFD; the result is false when one was met (the text was ill-formed),
// true otherwise. May throw std::bad_alloc.
bool AppendUtf16AsUtf8(std::string& out, std::u16string_view text);

// The UTF-8 form of text, always valid: an unpaired surrogate becomes U+FFFD.
// May throw std::bad_alloc.
std::string Utf16ToUtf8(std::u16string_view text);

// The UTF-16 form of valid UTF-8 text; false (out untouched) for text that is
// not valid UTF-8 (a stray or missing continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF). May throw std::bad_alloc.
bool Utf8ToUtf16(std::string_view text, std::u16string* out);

} // namespace torvane::foundation

#endif
