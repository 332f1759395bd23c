/*
 * Converts bitmaps to stored bytes and back, as PNG or as a raw blob of a header followed by pixel
 * rows. EncodePicture chooses by pixel format and reports its choice in isPng, which must be kept
 * with the bytes because DecodePicture is told the kind and does not detect it. Decoding compares
 * the declared width and height with the caller's pixel limit before any pixel memory is
 * allocated. Encoders collect their output in a local vector and append it to out only on success.
 */
#include "document/picture_blob_internal.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <stb/stb_image_write.h>

#include "document/blob_io_internal.h"
#include "document/document_status.h"
#include "document/handle_ptr_internal.h"
#include "io/zk_picture.h"

namespace torvane::document {

namespace {

// The write callback for stb_image_write. It appends, so the PNG comes out whole even if it is
// delivered in several pieces.
void AppendToVector(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* b = static_cast<const uint8_t*>(data);
    out->insert(out->end(), b, b + size);
}

// PNG of w x h RGBA pixels, rows from the top.
bool WritePng(const uint8_t* rgba, uint32_t w, uint32_t h, std::vector<uint8_t>* out) {
    // stb takes its sizes and the row stride as int, and the stride is w * 4. The widest row
    // allowed, 536870911 pixels, gives 2147483644, which still fits.
    if (w > uint32_t(INT32_MAX / 4) || h > uint32_t(INT32_MAX)) return false;
    std::vector<uint8_t> png;
    if (stbi_write_png_to_func(AppendToVector, &png, int(w), int(h), 4, rgba, int(w * 4)) == 0)
        return false;
    out->insert(out->end(), png.begin(), png.end());
    return true;
}

// Shared by both branches of DecodePicture, so a PNG and a raw blob over the limit give the same
// message.
std::string TooLarge(uint32_t w, uint32_t h, uint64_t maxPixels) {
    return "a picture of " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels is more than the " + std::to_string(maxPixels) + " pixels this reader accepts";
}

} // namespace

bool EncodePng(const HZK_BITMAP__* bitmap, std::vector<uint8_t>* out) {
    _ZK_BITMAP_STRUCT desc;
    if (ZK_Bitmap_GetStruct(bitmap, &desc) != 0 || desc.Width == 0 || desc.Height == 0)
        return false;
    // Rows are packed without padding, matching the stride of w * 4 that WritePng passes on.
    std::vector<uint8_t> rgba(size_t(desc.Width) * desc.Height * 4);
    if (desc.PixelFormat == ZK_PIXFMT_RGBA_U8) {
        for (uint32_t y = 0; y < desc.Height; ++y)
            if (ZK_Bitmap_GetPixelsData(bitmap, &rgba[size_t(y) * desc.Width * 4], y, 0, 0) != 0)
                return false;
    } else {
        // Texel centres through the lookup, which knows every format.
        for (uint32_t y = 0; y < desc.Height; ++y)
            for (uint32_t x = 0; x < desc.Width; ++x) {
                _ZK_VEC4D_F32 t;
                // The half-pixel offset aims at the middle of a texel: in a picture 4 wide, x = 0
                // looks up 0.125.
                if (ZK_Bitmap_Tex01(bitmap, &t, (x + 0.5f) / desc.Width,
                                    (y + 0.5f) / desc.Height) == nullptr)
                    return false;
                const float c[4] = {t.x, t.y, t.z, t.w};
                for (int k = 0; k < 4; ++k) {
                    // NaN and both infinities become 0, so +infinity turns black and not white.
                    // Without the clamp, the conversion to uint8_t could go out of range, which is
                    // undefined for a float.
                    const float v =
                        std::isfinite(c[k]) ? std::fmin(std::fmax(c[k], 0.0f), 1.0f) : 0.0f;
                    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
                    // 255.
                    rgba[(size_t(y) * desc.Width + x) * 4 + k] = uint8_t(v * 255.0f + 0.5f);
                }
            }
    }
    return WritePng(rgba.data(), desc.Width, desc.Height, out);
}

bool EncodePicture(const HZK_BITMAP__* bitmap, std::vector<uint8_t>* out, bool* isPng) {
    _ZK_BITMAP_STRUCT desc;
    if (ZK_Bitmap_GetStruct(bitmap, &desc) != 0) return false;
    *isPng = desc.PixelFormat == ZK_PIXFMT_RGBA_U8;
    if (*isPng) return EncodePng(bitmap, out);
    // Header and rows are gathered here first, so a row that cannot be read leaves out untouched.
    std::vector<uint8_t> blob;
    TBlobWriter w(&blob);
    w.Bytes(kPictureBlobMagic, 4);
    w.U32(kPictureBlobVersion);
    w.U32(desc.Width);
    w.U32(desc.Height);
    w.U32(desc.PixelFormat);
    // Dividing the row size by the width and then by the top byte of the format gives the bytes
    // per channel: a row of 32 bytes, 2 pixels wide, with 4 in that byte, has channels of 4 bytes.
    const uint64_t rowBytes = ZK_PixFmt_GetPixelsSize(desc.PixelFormat, desc.Width);
    std::vector<uint8_t> row(rowBytes);
    // Channels of 1, 2, 4 or 8 bytes, each written little-endian.
    const uint32_t channelBytes =
        uint32_t(rowBytes / desc.Width / ((desc.PixelFormat >> 24) & 0xFF));
    for (uint32_t y = 0; y < desc.Height; ++y) {
        if (ZK_Bitmap_GetPixelsData(bitmap, row.data(), y, 0, 0) != 0) return false;
        if constexpr (std::endian::native == std::endian::little) {
            w.Bytes(row.data(), row.size());
        } else {
            // Goes through each channel from its last byte to its first, so a 4-byte channel is
            // written in the order 3, 2, 1, 0.
            for (size_t i = 0; i < row.size(); i += channelBytes)
                for (uint32_t k = channelBytes; k-- > 0;) w.Bytes(&row[i + k], 1);
        }
    }
    out->insert(out->end(), blob.begin(), blob.end());
    return true;
}

namespace {

// The width and height a PNG's header gives; false when data does not start
// like a PNG.
bool PngSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes cover everything read here: the signature (8), the chunk length (4), "IHDR" (4),
    // the width (4) and the height (4).
    if (size < 24 || std::memcmp(data, kSignature, 8) != 0 ||
        std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    // PNG stores numbers with the high byte first, so the bytes 0, 0, 4, 0 mean 1024.
    auto be32 = [&](size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
               uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
    };
    *width = be32(16);
    *height = be32(20);
    return true;
}

} // namespace

HZK_BITMAP__* DecodePicture(const uint8_t* data, size_t size, bool png, uint64_t maxPixels,
                            int32_t* status, std::string* error) {
    auto fail = [&](int32_t code, std::string message) -> HZK_BITMAP__* {
        *status = code;
        *error = std::move(message);
        return nullptr;
    };
    if (png) {
        uint32_t w = 0, h = 0;
        if (!PngSize(data, size, &w, &h)) return fail(DOC_E_FORMAT, "not a PNG picture");
        // The product is taken in 64 bits; in 32 bits, 65536 x 65536 would wrap to 0 and pass the
        // limit.
        if (uint64_t(w) * h > maxPixels) return fail(DOC_E_TOO_LARGE, TooLarge(w, h, maxPixels));
        HZK_BITMAP__* b = ZK_Picture_Decode(data, size, ZK_PICTURE_FORMAT_PNG);
        if (b == nullptr) return fail(DOC_E_FORMAT, "the PNG picture cannot be decoded");
        return b;
    }
    TBlobReader r(data, size);
    char magic[4] = {};
    r.Bytes(magic, 4);
    const uint32_t version = r.U32();
    _ZK_BITMAP_STRUCT desc;
    desc.Width = r.U32();
    desc.Height = r.U32();
    desc.PixelFormat = r.U32();
    if (!r.Ok() || std::memcmp(magic, kPictureBlobMagic, 4) != 0)
        return fail(DOC_E_FORMAT, "not a picture blob");
    if (version != kPictureBlobVersion)
        return fail(DOC_E_FORMAT,
                    "picture blob version " + std::to_string(version) + " is not supported");
    // Comes before the size calculations below, which depend on a known format.
    if (ZK_Bitmap_IsInvalidPixelFormat(desc.PixelFormat) != 0)
        return fail(DOC_E_FORMAT, "unknown pixel format " + std::to_string(desc.PixelFormat));
    // Also keeps the division by desc.Width below from dividing by zero.
    if (desc.Width == 0 || desc.Height == 0) return fail(DOC_E_FORMAT, "a picture without pixels");
    if (uint64_t(desc.Width) * desc.Height > maxPixels)
        return fail(DOC_E_TOO_LARGE, TooLarge(desc.Width, desc.Height, maxPixels));
    const uint64_t rowBytes = ZK_PixFmt_GetPixelsSize(desc.PixelFormat, desc.Width);
    // An exact match refuses both short and overlong blobs, and it means the row loop cannot run
    // out of bytes.
    if (r.Remaining() != rowBytes * desc.Height)
        return fail(DOC_E_FORMAT, "the picture blob holds " + std::to_string(r.Remaining()) +
                                      " bytes of pixels, not " +
                                      std::to_string(rowBytes * desc.Height));
    HZK_BITMAP__* raw = nullptr;
    if (ZK_Bitmap_Create(&raw, &desc) != 0) return fail(DOC_E_MEMORY, "out of memory");
    // Owns the new bitmap until release(), so a row that fails to store does not leak it.
    TBitmapPtr bitmap(raw);
    std::vector<uint8_t> row(rowBytes);
    const uint32_t channelBytes =
        uint32_t(rowBytes / desc.Width / ((desc.PixelFormat >> 24) & 0xFF));
    for (uint32_t y = 0; y < desc.Height; ++y) {
        if constexpr (std::endian::native == std::endian::little) {
            r.Bytes(row.data(), row.size());
        } else {
            // Mirrors the loop in EncodePicture: the first byte read goes to the last place in the
            // channel.
            for (size_t i = 0; i < row.size(); i += channelBytes)
                for (uint32_t k = channelBytes; k-- > 0;) r.Bytes(&row[i + k], 1);
        }
        if (ZK_Bitmap_SetPixelsData(bitmap.get(), row.data(), y, 0, 0) != 0)
            return fail(DOC_E_MEMORY, "the picture cannot be filled");
    }
    return bitmap.release();
}

} // namespace torvane::document
