/*
 * Copies pixels row by row between a system bitmap and a display picture, swapping red and blue on
 * the way. Both directions work on whole 32-bit words and hand back a new object that the caller
 * owns, or null. They differ in the fourth byte: it is kept towards the bitmap and cleared towards
 * the picture, so a round trip loses it.
 */
#include "io/picture_convert.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/zk_color.h"

namespace {

// Channel selectors that swap the first and third byte of a packed pixel,
// with the fourth byte kept or cleared.
constexpr uint32_t kSel0 = 0x10000, kSel1 = 0x10001, kSel2 = 0x10002, kSel3 = 0x10003;
constexpr uint32_t kZero = 0;

} // namespace

HZK_BITMAP__* Mat_Create_hBitmap_From_TBitmap(TDisplayBitmap* picture) {
    if (picture == nullptr) return nullptr;
    // Taken before the size is read, so that size and rows are read under one lock; every return
    // below releases it.
    TDisplayBitmapLock lock(*picture);
    if (picture->Width() <= 0 || picture->Height() <= 0) return nullptr;
    const _ZK_BITMAP_STRUCT desc{static_cast<uint32_t>(picture->Width()),
                                 static_cast<uint32_t>(picture->Height()), ZK_PIXFMT_RGBA_U8};
    HZK_BITMAP__* bitmap = nullptr;
    if (ZK_Bitmap_Create(&bitmap, &desc) != 0) return nullptr;
    for (uint32_t y = 0; y < desc.Height; ++y) {
        const uint32_t* src = picture->Row(static_cast<int32_t>(y));
        auto* dst = static_cast<uint8_t*>(ZK_Bitmap_GetRow(bitmap, y));
        for (uint32_t x = 0; x < desc.Width; ++x) {
            // The word 0xAB112233 has blue 0x33 lowest and becomes 0xAB332211, with red 0x11
            // lowest.
            const uint32_t rgba = ZK_Clr_RGBA_U8_ReOrder(src[x], kSel2, kSel1, kSel0, kSel3);
            std::memcpy(dst + 4 * x, &rgba, 4);
        }
    }
    return bitmap;
}

std::unique_ptr<TDisplayBitmap> HZK_Bitmap_To_TBitmap(HZK_BITMAP__* bitmap) {
    _ZK_BITMAP_STRUCT desc;
    // The format and size are looked at only once the call has filled desc. A side above INT32_MAX
    // would turn negative in the casts below.
    if (ZK_Bitmap_GetStruct(bitmap, &desc) != 0 || desc.PixelFormat != ZK_PIXFMT_RGBA_U8 ||
        desc.Width > INT32_MAX || desc.Height > INT32_MAX) {
        return nullptr;
    }
    std::unique_ptr<TDisplayBitmap> picture(new (std::nothrow) TDisplayBitmap);
    if (!picture ||
        !picture->SetSize(static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height))) {
        return nullptr;
    }
    for (uint32_t y = 0; y < desc.Height; ++y) {
        const auto* src = static_cast<const uint8_t*>(ZK_Bitmap_GetRow(bitmap, y));
        uint32_t* dst = picture->Row(static_cast<int32_t>(y));
        for (uint32_t x = 0; x < desc.Width; ++x) {
            uint32_t rgba;
            std::memcpy(&rgba, src + 4 * x, 4);
            dst[x] = ZK_Clr_RGBA_U8_ReOrder(rgba, kSel2, kSel1, kSel0, kZero);
        }
    }
    return picture;
}
