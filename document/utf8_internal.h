// UTF-16 <-> UTF-8 for names and paths written into files.
#ifndef TORVANE_DOCUMENT_UTF8_INTERNAL_H
#define TORVANE_DOCUMENT_UTF8_INTERNAL_H

#include <string>
#include <string_view>

namespace torvane::document {

// Always valid UTF-8: an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// The UTF-16 form of valid UTF-8 text; false (out untouched) for text that is
// not valid UTF-8.
bool Utf8ToUtf16(std::string_view text, std::u16string* out);

} // namespace torvane::document

#endif
