// Recognising picture files before they reach the decoder.
//
// Only the formats the system documents are handed to stb_image: PNG, JPEG,
// BMP and GIF, told apart by their signatures. A file of any other kind is
// refused before the decoder sees it, which keeps the less used decoders
// (PSD, PIC, PNM, HDR, TGA) out of reach of outside files.
//
// The decoder fills a truncated BMP or GIF with zeros instead of failing, so
// those two are checked for completeness from their own structure first.
#ifndef TORVANE_IO_PICTURE_FORMAT_INTERNAL_H
#define TORVANE_IO_PICTURE_FORMAT_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "io/zk_picture.h"

namespace torvane::io {

// The ZK_PICTURE_FORMAT_* bit of the picture in data, or 0 when its first
// bytes match none of them. Thread-safe.
uint32_t SniffPictureFormat(const uint8_t* data, size_t size);

// False when the data of a BMP or GIF of the given format ends before its
// first image does; true for complete data and for the other formats, whose
// decoders detect truncation themselves. Thread-safe.
bool IsPictureComplete(uint32_t format, const uint8_t* data, size_t size);

} // namespace torvane::io

#endif
