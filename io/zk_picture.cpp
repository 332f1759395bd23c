/*
 * Turns picture bytes and picture files into RGBA bitmaps. The loaders all lead to
 * ZK_Picture__Decode: the UTF-16 loader converts its path and calls the UTF-8 one, which reads the
 * whole file into memory and decodes that. Decoding runs from cheap to costly: format mask,
 * completeness, header size, and only then the pixels. The code keeps no state of its own between
 * calls, and a refusal or failure at any step comes back as null.
 */
#include "io/zk_picture.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "foundation/zk_utf8.h"
#include "io/picture_format_internal.h"
#include "io/zk_picture_internal.h"

namespace {

using torvane::io::IsPictureComplete;
using torvane::io::SniffPictureFormat;

// Frees the decoder's pixels on every way out.
struct TStbPixels {
    stbi_uc* pixels = nullptr;
    // stbi_image_free takes null, so a failed load needs no test here.
    ~TStbPixels() { stbi_image_free(pixels); }
};

// A new RGBA_U8 bitmap holding width x height pixels packed row after row.
HZK_BITMAP__* BitmapFromRgba(const stbi_uc* pixels, uint32_t width, uint32_t height) {
    _ZK_BITMAP_STRUCT desc;
    desc.Width = width;
    desc.Height = height;
    desc.PixelFormat = ZK_PIXFMT_RGBA_U8;
    HZK_BITMAP__* bitmap = nullptr;
    if (ZK_Bitmap_Create(&bitmap, &desc) != 0) return nullptr;
    // Widened before multiplying, so the row offsets below are size_t too. At the limit of 16384
    // pixels a row is 65536 bytes.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (uint32_t y = 0; y < height; ++y) {
        ZK_Bitmap_SetPixelsData(bitmap, pixels + rowBytes * y, y, 0, width);
    }
    return bitmap;
}

// The whole of a regular file, or false. Files the decoder cannot take (2 GiB
// and more) are not read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) return false;
    struct stat info;
    // Type and size come from the open file, not the path, so they describe the same file that is
    // read. A folder may open but fails S_ISREG.
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > INT_MAX) {
        return false;
    }
    out.resize(static_cast<size_t>(info.st_size));
    // A short read, say of a file that shrank after fstat, counts as failure.
    return std::fread(out.data(), 1, out.size(), file.get()) == out.size();
}

// The loaders keep std::bad_alloc (a path or file too large for memory) on
// this side of the C interface.
HZK_BITMAP__* LoadFile(const char* path, uint32_t formats) noexcept {
    if (path == nullptr) return nullptr;
    try {
        std::vector<uint8_t> data;
        if (!ReadWholeFile(path, data)) return nullptr;
        return ZK_Picture__Decode(data.data(), data.size(), formats, ZK_PICTURE_MAX_SIDE);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HZK_BITMAP__* LoadFileW(const char16_t* path, uint32_t formats) noexcept {
    if (path == nullptr) return nullptr;
    try {
        std::string utf8;
        if (!torvane::foundation::AppendUtf16AsUtf8(utf8, path)) {
            return nullptr; // an ill-formed name names no file
        }
        return LoadFile(utf8.c_str(), formats);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

HZK_BITMAP__* ZK_Picture__Decode(const void* data, size_t size, uint32_t formats,
                                 uint32_t maxSide) {
    // The decoder takes its length as an int, so this bound keeps the cast below exact.
    if (data == nullptr || size == 0 || size > INT_MAX) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t format = SniffPictureFormat(bytes, size);
    // A mask of 0 shares no bit with any format and so refuses everything.
    if ((format & formats) == 0 || !IsPictureComplete(format, bytes, size)) return nullptr;

    // The header's size decides before the decoder allocates the pixels.
    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) return nullptr;
    // A larger limit is lowered, not refused; a limit of 0 refuses every picture.
    if (maxSide > ZK_PICTURE_MAX_SIDE) maxSide = ZK_PICTURE_MAX_SIDE;
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > maxSide ||
        static_cast<uint32_t>(height) > maxSide) {
        return nullptr;
    }

    TStbPixels decoded;
    int w = 0, h = 0;
    // The final 4 asks for RGBA whatever the file holds, which BitmapFromRgba relies on; channels
    // still receives the file's own count.
    decoded.pixels = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
    if (decoded.pixels == nullptr || w != width || h != height) return nullptr;
    return BitmapFromRgba(decoded.pixels, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
}

HZK_BITMAP__* ZK_Picture_Decode(const void* data, size_t size, uint32_t formats) {
    return ZK_Picture__Decode(data, size, formats, ZK_PICTURE_MAX_SIDE);
}

HZK_BITMAP__* ZK_Picture_LoadFileA(const char* path) {
    return LoadFile(path, ZK_PICTURE_FORMAT_ANY);
}

HZK_BITMAP__* ZK_Picture_LoadFileW(const char16_t* path) {
    return LoadFileW(path, ZK_PICTURE_FORMAT_ANY);
}

HZK_BITMAP__* Mat_LoadBitmap_From_BMP_FileW(const char16_t* path) {
    return LoadFileW(path, ZK_PICTURE_FORMAT_BMP);
}

HZK_BITMAP__* Mat_LoadBitmap_From_JPG_FileW(const char16_t* path) {
    return LoadFileW(path, ZK_PICTURE_FORMAT_JPEG);
}
