/*
 * Encodes tightly packed pixel rows with stb_image_write under the name the atomic file helper
 * passes in, turning stb's zero result into failure.
 */
#include "app/render_tool_png.h"

#include <stb/stb_image_write.h>

#include "io/atomic_file.h"

bool RenderTool_WritePng(const std::string& file, int width, int height, int comps,
                         const unsigned char* bytes, std::string* reason) {
    return torvane::io::WriteFileAtomicallyByName(
        file,
        [&](const std::string& name) {
            return stbi_write_png(name.c_str(), width, height, comps, bytes, width * comps) != 0;
        },
        reason);
}
