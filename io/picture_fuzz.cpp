// Fuzz target: picture files through the import path. Decodes the input, and
// for every picture that decodes, converts it to a display picture and back
// and, for small ones, computes its normal map.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "io/depth_normal.h"
#include "io/picture_convert.h"
#include "io/zk_picture_internal.h"

namespace {

// A smaller size limit than the application's keeps every run fast and its
// memory small; the code path is the same.
constexpr uint32_t kMaxSide = 1024;

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HZK_BITMAP__* bitmap = ZK_Picture__Decode(data, size, ZK_PICTURE_FORMAT_ANY, kMaxSide);
    if (bitmap == nullptr) return 0;

    _ZK_BITMAP_STRUCT desc{};
    Check(ZK_Bitmap_GetStruct(bitmap, &desc) == 0);
    Check(desc.PixelFormat == ZK_PIXFMT_RGBA_U8);
    Check(desc.Width >= 1 && desc.Width <= kMaxSide && desc.Height >= 1 && desc.Height <= kMaxSide);

    // Through a display picture and back: the colours survive.
    std::unique_ptr<TDisplayBitmap> picture = HZK_Bitmap_To_TBitmap(bitmap);
    Check(picture != nullptr);
    HZK_BITMAP__* back = Mat_Create_hBitmap_From_TBitmap(picture.get());
    Check(back != nullptr);
    for (uint32_t y = 0; y < desc.Height; ++y) {
        const auto* a = static_cast<const uint8_t*>(ZK_Bitmap_GetRow(bitmap, y));
        const auto* b = static_cast<const uint8_t*>(ZK_Bitmap_GetRow(back, y));
        for (uint32_t x = 0; x < desc.Width; ++x) {
            Check(std::memcmp(a + 4 * x, b + 4 * x, 3) == 0 && b[4 * x + 3] == 0);
        }
    }
    ZK_Bitmap_Release(back);

    if (uint64_t(desc.Width) * desc.Height <= 64 * 64) {
        const float height = size > 0 ? float(data[0]) / 32 - 4 : 1;
        HZK_BITMAP__* normals = CreateNormalBitmapFromDepth(bitmap, height, 1.5f);
        Check(normals != nullptr);
        ZK_Bitmap_Release(normals);
    }
    ZK_Bitmap_Release(bitmap);
    return 0;
}
