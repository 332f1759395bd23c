#include "io/depth_normal.h"

#include <algorithm>

#include "foundation/hx3d_inline.hpp"
#include "foundation/zk_color.h"
#include "platform/parallel_for.h"

namespace {

constexpr _ZK_RGBA_U8 kFlatNormal = {127, 127, 255, 255};

// The unit slope (rise, run) towards one neighbour.
_ZK_VEC2D_F32 Slope(float rise, float run) {
    _ZK_VEC2D_F32 s{rise, run};
    return *hx3d::HX3DVec2Normalize_f32(&s, &s);
}

// The normal map of one depth bitmap, row by row. Rows are independent: the
// depth is only read and every row of the result is its own block.
class TNormalMapJob {
public:
    TNormalMapJob(HZK_BITMAP__* depth, HZK_BITMAP__* normals, uint32_t width, uint32_t rows,
                  float height, float radius)
        : depth_(depth), normals_(normals), width_(width), flat_(!(radius > 0)) {
        du_ = 1.0f / static_cast<float>(width);
        dv_ = 1.0f / static_cast<float>(rows);
        ou_ = radius * du_;
        ov_ = radius * dv_;
        k_ = height * static_cast<float>(width) / radius;
    }

    void Row(uint32_t y) const {
        auto* row = static_cast<_ZK_RGBA_U8*>(ZK_Bitmap_GetRow(normals_, y));
        if (flat_) {
            for (uint32_t x = 0; x < width_; ++x) row[x] = kFlatNormal;
            return;
        }
        const float v = (static_cast<float>(y) + 0.5f) * dv_;
        const float vs[3] = {v - ov_, v, v + ov_};
        for (uint32_t x = 0; x < width_; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) * du_;
            const float us[3] = {u - ou_, u, u + ou_};
            float samples[9];
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 3; ++i) {
                    _ZK_VEC4D_F32 texel{0, 0, 0, 0};
                    ZK_Bitmap_Tex01(depth_, &texel, us[i], vs[j]);
                    samples[3 * j + i] = texel.x;
                }
            }
            _ZK_VEC3D_F32 n;
            GetDepthPixelNormal_f32(&n, samples, k_);
            // A NaN (from a NaN depth or height, or an infinite slope) must
            // not reach the integer conversion: such a pixel is stored flat.
            if (n.x != n.x || n.y != n.y || n.z != n.z) {
                row[x] = kFlatNormal;
                continue;
            }
            const _ZK_VEC3D_F32 c{n.x * 0.5f + 0.5f, n.y * 0.5f + 0.5f, n.z * 0.5f + 0.5f};
            ZK_Clr_RGB_F32_to_RGBA_U8(&row[x], &c, 255);
        }
    }

private:
    HZK_BITMAP__* depth_;
    HZK_BITMAP__* normals_;
    uint32_t width_;
    bool flat_;
    float du_, dv_, ou_, ov_, k_;
};

// Runs the job's rows on the platform's processors, the calling thread
// included, in runs of about kPixelsPerRun pixels; small maps stay on the
// calling thread.
void RunOverRows(const TNormalMapJob& job, uint32_t width, uint32_t rows) {
    constexpr uint32_t kPixelsPerRun = 1 << 14;
    const uint32_t grain = std::max<uint32_t>(kPixelsPerRun / std::max<uint32_t>(width, 1), 1);
    torvane::ParallelFor(rows, grain, [&job](size_t begin, size_t end) {
        for (size_t y = begin; y < end; ++y) job.Row(static_cast<uint32_t>(y));
    });
}

} // namespace

_ZK_VEC3D_F32* GetDepthPixelNormal_f32(_ZK_VEC3D_F32* out, const float d[9], float k) {
    const float diagonal = 1.41421356f;
    const _ZK_VEC2D_F32 a = Slope(d[3] - d[4], 1), b = Slope(d[4] - d[5], 1);
    const _ZK_VEC2D_F32 c = Slope(d[1] - d[4], 1), e = Slope(d[4] - d[7], 1);
    const _ZK_VEC2D_F32 f = Slope(d[0] - d[4], diagonal), g = Slope(d[4] - d[8], diagonal);
    const _ZK_VEC2D_F32 h = Slope(d[2] - d[4], diagonal), i = Slope(d[4] - d[6], diagonal);

    // The axis neighbours give the slopes along x and y. The diagonal ones
    // give them along (1, 1) (f, g) and, with the opposite sign, along
    // (-1, 1) (h, i), in rows that grow downwards; turning those back by 45
    // degrees puts them on the x and y axes of the first estimate.
    _ZK_VEC3D_F32 p{k * (a.x + b.x), k * (c.x + e.x), a.y + b.y + c.y + e.y};
    const float qx = k * (f.x + g.x), qy = k * (h.x + i.x);
    _ZK_VEC3D_F32 q{(qx - qy) * 0.70710677f, (qx + qy) * 0.70710677f, f.y + g.y + h.y + i.y};
    hx3d::HX3DVec3Normalize_f32(&p, &p);
    hx3d::HX3DVec3Normalize_f32(&q, &q);
    hx3d::HX3DVec3Add_f32(out, &p, &q);
    return hx3d::HX3DVec3Normalize_f32(out, out);
}

HZK_BITMAP__* CreateNormalBitmapFromDepth(HZK_BITMAP__* depth, float height, float radius) {
    _ZK_BITMAP_STRUCT desc;
    if (ZK_Bitmap_GetStruct(depth, &desc) != 0) return nullptr;
    desc.PixelFormat = ZK_PIXFMT_RGBA_U8;
    HZK_BITMAP__* normals = nullptr;
    if (ZK_Bitmap_Create(&normals, &desc) != 0) return nullptr;
    const TNormalMapJob job(depth, normals, desc.Width, desc.Height, height, radius);
    RunOverRows(job, desc.Width, desc.Height);
    return normals;
}
