// PNG files of the render tools, written whole or not at all.
#ifndef TORVANE_APP_RENDER_TOOL_PNG_H
#define TORVANE_APP_RENDER_TOOL_PNG_H

#include <string>

// Writes a PNG of width x height pixels of comps bytes each (3: RGB, 4:
// RGBA), rows top first and packed, to a temporary file renamed to file when
// complete (io/atomic_file.h). True when the whole file is there; on false,
// *reason (when given) says what failed. Any thread.
bool RenderTool_WritePng(const std::string& file, int width, int height, int comps,
                         const unsigned char* bytes, std::string* reason = nullptr);

#endif
