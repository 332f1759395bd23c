// UTF-16 to UTF-8 conversion for the W entry points of the io library.
#ifndef TORVANE_IO_UTF16_INTERNAL_H
#define TORVANE_IO_UTF16_INTERNAL_H

#include <cstddef>
#include <string>

namespace torvane::io {

// Appends the UTF-8 form of n UTF-16 code units to out. An unpaired surrogate
// becomes U+FFFD; the result is false when one was met (the text was
// ill-formed), true otherwise. May throw std::bad_alloc.
bool AppendUtf16AsUtf8(std::string& out, const char16_t* text, size_t n);

// The length of a zero-terminated UTF-16 text in code units.
size_t Utf16Length(const char16_t* text);

} // namespace torvane::io

#endif
