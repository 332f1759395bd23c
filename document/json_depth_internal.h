// The nesting depth of a JSON text, measured before it is parsed: the
// parsers recurse once per level, so a hostile file nested a million levels
// deep must be refused before it reaches them.
//
// Threads: any thread.
#ifndef TORVANE_DOCUMENT_JSON_DEPTH_INTERNAL_H
#define TORVANE_DOCUMENT_JSON_DEPTH_INTERNAL_H

#include <cstddef>
#include <cstdint>

namespace torvane::document {

// Deeper nesting than this is refused (scene.json, glTF files).
constexpr int kMaxJsonDepth = 64;

// The deepest nesting of arrays and objects in size bytes of text (strings
// skipped).
int JsonDepth(const uint8_t* text, size_t size);

} // namespace torvane::document

#endif
