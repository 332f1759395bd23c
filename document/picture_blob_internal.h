// Texture pictures in scene files: an RGBA_U8 bitmap as a PNG picture (8-bit
// RGBA, exact), a bitmap of any other pixel format as a little-endian raw
// blob (docs/scene-format.md). Also the PNG encoder the exports use.
#ifndef TORVANE_DOCUMENT_PICTURE_BLOB_INTERNAL_H
#define TORVANE_DOCUMENT_PICTURE_BLOB_INTERNAL_H

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/zk_bitmap.h"

namespace torvane::document {

inline constexpr char kPictureBlobMagic[4] = {'T', 'V', 'P', 'X'};
inline constexpr uint32_t kPictureBlobVersion = 1;

// Encodes bitmap into out: a PNG for RGBA_U8 (*isPng true), else a raw blob.
// False for an invalid bitmap or when the encoder fails.
bool EncodePicture(const HZK_BITMAP__* bitmap, std::vector<uint8_t>* out, bool* isPng);

// The bitmap as an 8-bit RGBA PNG, whatever its format (channels converted
// through the texture lookup's [0, 1] scale). False for an invalid bitmap.
bool EncodePng(const HZK_BITMAP__* bitmap, std::vector<uint8_t>* out);

// A new bitmap from a PNG picture (png true) or a raw blob, or null with
// *status and *error. Pictures with more than maxPixels pixels are refused
// before they are decoded (DOC_E_TOO_LARGE).
HZK_BITMAP__* DecodePicture(const uint8_t* data, size_t size, bool png, uint64_t maxPixels,
                            int32_t* status, std::string* error);

} // namespace torvane::document

#endif
