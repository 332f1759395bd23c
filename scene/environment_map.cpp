/*
 * Turns a sky and a sun JPEG into one floating-point environment image. Environment_Load reads
 * both pictures through LoadJpeg into scope holders, then hands them to Environment_Compose, which
 * checks that formats and sizes agree and blends them row by row into a new bitmap. A picture that
 * cannot be read or does not match gives null. The folder lookup reports failure as an empty path,
 * which Environment_Load accepts and answers with null, so the two calls chain without a check
 * between them.
 */
#include "scene/environment_map.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/zk_color.h"
#include "io/zk_picture.h"

namespace {

// The scales apply to colour only, not to alpha. A sky channel of 51 and a sun channel of 255 give
// 0.2 * 1.5 + 1 * 100 = 100.3, far above 1, so the result needs a float format.
constexpr float kSkyScale = 1.5f;
constexpr float kSunScale = 100.0f;

// Holds a bitmap for a scope.
struct TBitmapHolder {
    HZK_BITMAP__* Bitmap = nullptr;
    ~TBitmapHolder() {
        if (Bitmap != nullptr) ZK_Bitmap_Release(Bitmap);
    }
};

HZK_BITMAP__* LoadJpeg(const std::filesystem::path& path) {
    try {
        const std::u16string name = path.u16string();
        return Mat_LoadBitmap_From_JPG_FileW(name.c_str());
    } catch (const std::exception&) {
        // A file name that does not convert to UTF-16 names no picture.
        return nullptr;
    }
}

} // namespace

std::filesystem::path Environment_GetTextureFolder() {
    std::error_code ec;
    // The error_code overload reports a failed read through ec instead of throwing.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path() / "Textures";
}

HZK_BITMAP__* Environment_Compose(const HZK_BITMAP__* sky, const HZK_BITMAP__* sun) {
    _ZK_BITMAP_STRUCT skyDesc, sunDesc;
    if (ZK_Bitmap_GetStruct(sky, &skyDesc) != 0 || ZK_Bitmap_GetStruct(sun, &sunDesc) != 0) {
        return nullptr;
    }
    // Both are read as packed 32-bit colours over the sky's whole size.
    if (skyDesc.PixelFormat != ZK_PIXFMT_RGBA_U8 || sunDesc.PixelFormat != ZK_PIXFMT_RGBA_U8 ||
        skyDesc.Width != sunDesc.Width || skyDesc.Height != sunDesc.Height) {
        return nullptr;
    }
    const _ZK_BITMAP_STRUCT desc = {skyDesc.Width, skyDesc.Height, ZK_PIXFMT_RGBA_F32};
    HZK_BITMAP__* out = nullptr;
    if (ZK_Bitmap_Create(&out, &desc) != 0) return nullptr;
    try {
        // These vectors can throw once out exists, and no holder owns out here, so the catch has
        // to release it.
        std::vector<uint32_t> skyRow(desc.Width), sunRow(desc.Width);
        std::vector<_ZK_VEC4D_F32> outRow(desc.Width);
        for (uint32_t r = 0; r < desc.Height; ++r) {
            ZK_Bitmap_GetPixelsData(sky, skyRow.data(), r, 0, desc.Width);
            ZK_Bitmap_GetPixelsData(sun, sunRow.data(), r, 0, desc.Width);
            for (uint32_t c = 0; c < desc.Width; ++c) {
                _ZK_VEC4D_F32 s, u;
                ZK_Clr_ULONG_to_RGBA_F32(&s, skyRow[c]);
                ZK_Clr_ULONG_to_RGBA_F32(&u, sunRow[c]);
                outRow[c] = {s.x * kSkyScale + u.x * kSunScale, s.y * kSkyScale + u.y * kSunScale,
                             s.z * kSkyScale + u.z * kSunScale, s.w};
            }
            ZK_Bitmap_SetPixelsData(out, outRow.data(), r, 0, desc.Width);
        }
    } catch (const std::bad_alloc&) {
        ZK_Bitmap_Release(out);
        return nullptr;
    }
    return out;
}

HZK_BITMAP__* Environment_Load(const std::filesystem::path& folder) {
    if (folder.empty()) return nullptr;
    // If only one picture loads, its holder still releases it on the early return.
    TBitmapHolder sky, sun;
    sky.Bitmap = LoadJpeg(folder / kEnvironmentSkyFile);
    sun.Bitmap = LoadJpeg(folder / kEnvironmentSunFile);
    if (sky.Bitmap == nullptr || sun.Bitmap == nullptr) return nullptr;
    return Environment_Compose(sky.Bitmap, sun.Bitmap);
}
