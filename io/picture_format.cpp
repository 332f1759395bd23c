#include "io/picture_format_internal.h"

#include <cstring>

namespace torvane::io {
namespace {

bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

uint32_t ReadU16LE(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t ReadU32LE(const uint8_t* p) {
    return ReadU16LE(p) | ReadU16LE(p + 2) << 16;
}

// A BMP holds its pixel rows, each padded to four bytes, from the offset its
// file header names. Compressed BMPs are left to the decoder (it refuses the
// run-length ones).
bool IsBmpComplete(const uint8_t* data, size_t size) {
    if (size < 26) return false;
    const uint64_t offset = ReadU32LE(data + 10);
    const uint32_t headerSize = ReadU32LE(data + 14);
    uint64_t width, height, bitsPerPixel;
    if (headerSize == 12) {
        width = ReadU16LE(data + 18);
        height = ReadU16LE(data + 20);
        bitsPerPixel = ReadU16LE(data + 24);
    } else {
        if (size < 34) return false;
        const uint32_t compression = ReadU32LE(data + 30);
        if (compression != 0 && compression != 3) return true;
        const int64_t w = static_cast<int32_t>(ReadU32LE(data + 18));
        const int64_t h = static_cast<int32_t>(ReadU32LE(data + 22));
        width = static_cast<uint64_t>(w < 0 ? -w : w);
        height = static_cast<uint64_t>(h < 0 ? -h : h); // negative: rows top down
        bitsPerPixel = ReadU16LE(data + 28);
    }
    // All factors are below 2^32, the row size below 2^50: no overflow.
    const uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    if (height != 0 && rowBytes > (UINT64_MAX - offset) / height) return false;
    return offset + rowBytes * height <= size;
}

// Skips a chain of GIF data sub-blocks (length byte, data) up to the empty
// one that ends it. False when the data ends first.
bool SkipGifSubBlocks(const uint8_t* data, size_t size, size_t& pos) {
    for (;;) {
        if (pos >= size) return false;
        const size_t length = data[pos++];
        if (length == 0) return true;
        pos += length;
    }
}

size_t GifColorTableSize(uint8_t flags) {
    return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0u;
}

// Walks the blocks of a GIF up to the end of its first image, the one the
// decoder returns.
bool IsGifComplete(const uint8_t* data, size_t size) {
    if (size < 13) return false;
    size_t pos = 13 + GifColorTableSize(data[10]);
    for (;;) {
        if (pos >= size) return false;
        const uint8_t block = data[pos++];
        if (block == 0x21) { // extension: label, then sub-blocks
            ++pos;
            if (!SkipGifSubBlocks(data, size, pos)) return false;
        } else if (block == 0x2C) { // image: descriptor, colour table, code size, data
            if (size - pos < 10) return false;
            pos += 9 + GifColorTableSize(data[pos + 8]) + 1;
            return SkipGifSubBlocks(data, size, pos);
        } else {
            return false; // the trailer or a broken block before any image
        }
    }
}

} // namespace

uint32_t SniffPictureFormat(const uint8_t* data, size_t size) {
    if (data == nullptr) return 0;
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return ZK_PICTURE_FORMAT_PNG;
    if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return ZK_PICTURE_FORMAT_JPEG;
    if (StartsWith(data, size, "BM", 2)) return ZK_PICTURE_FORMAT_BMP;
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) {
        return ZK_PICTURE_FORMAT_GIF;
    }
    return 0;
}

bool IsPictureComplete(uint32_t format, const uint8_t* data, size_t size) {
    switch (format) {
    case ZK_PICTURE_FORMAT_BMP: return IsBmpComplete(data, size);
    case ZK_PICTURE_FORMAT_GIF: return IsGifComplete(data, size);
    default: return true;
    }
}

} // namespace torvane::io
