/*
 * Walks the bytes once, raising a counter at each opening bracket and keeping its peak; brackets
 * inside strings don't count.
 */
#include "document/json_depth_internal.h"

#include <algorithm>

namespace torvane::document {

int JsonDepth(const uint8_t* text, size_t size) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = text[i];
        if (inString) {
            // A backslash covers exactly one byte, so \" stays inside the string while \\" ends
            // it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace torvane::document
