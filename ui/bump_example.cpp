// The bump example: a depth picture drawn from a height function and the
// normal map the project's own filter makes of it.
#include "ui/bump_example.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QPainter>

#include "foundation/zk_bitmap.h"
#include "io/depth_normal.h"
#include "ui/bitmap_image.h"

namespace {

// Height in [0, 1] at pixel centre (x, y): three rounded studs on a flat
// ground crossed by a soft groove.
double HeightAt(double x, double y) {
    const double n = kBumpExampleSide;
    struct Stud {
        double cx, cy, r;
    };
    const Stud studs[3] = {{0.28 * n, 0.30 * n, 0.18 * n},
                           {0.72 * n, 0.32 * n, 0.14 * n},
                           {0.50 * n, 0.72 * n, 0.20 * n}};
    double h = 0.35;
    for (const Stud& s : studs) {
        const double d = std::hypot(x - s.cx, y - s.cy) / s.r;
        if (d < 1.0) h = std::max(h, 0.35 + 0.65 * std::sqrt(1.0 - d * d));
    }
    // The groove along a diagonal.
    const double g = std::abs(x - y * 0.9 - 0.08 * n) / (0.05 * n);
    if (g < 1.0) h = std::min(h, 0.35 - 0.3 * (1.0 - g * g));
    return h;
}

struct TBitmapRelease {
    void operator()(HZK_BITMAP__* b) const { ZK_Bitmap_Release(b); }
};

} // namespace

HZK_BITMAP__* BumpExampleDepth() {
    const _ZK_BITMAP_STRUCT desc = {kBumpExampleSide, kBumpExampleSide, ZK_PIXFMT_RGBA_U8};
    HZK_BITMAP__* depth = nullptr;
    if (ZK_Bitmap_Create(&depth, &desc) != 0) return nullptr;
    std::vector<uint8_t> row(kBumpExampleSide * 4);
    for (int y = 0; y < kBumpExampleSide; ++y) {
        for (int x = 0; x < kBumpExampleSide; ++x) {
            const auto v = static_cast<uint8_t>(std::lround(255.0 * HeightAt(x + 0.5, y + 0.5)));
            row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = v;
            row[x * 4 + 3] = 255;
        }
        ZK_Bitmap_SetPixelsData(depth, row.data(), static_cast<uint32_t>(y), 0, 0);
    }
    return depth;
}

QImage BumpExamplePicture() {
    const std::unique_ptr<HZK_BITMAP__, TBitmapRelease> depth(BumpExampleDepth());
    if (!depth) return QImage();
    // The editor's default bars: height (250/500)^2, radius 1.
    const std::unique_ptr<HZK_BITMAP__, TBitmapRelease> normals(
        CreateNormalBitmapFromDepth(depth.get(), 0.25f, 1.0f));
    QImage out(2 * kBumpExampleSide + kBumpExampleGap, kBumpExampleSide, QImage::Format_RGB32);
    out.fill(QColor(0x40, 0x40, 0x40));
    QPainter p(&out);
    // Read from the right: the depth first, then what it becomes.
    p.drawImage(kBumpExampleSide + kBumpExampleGap, 0, ImageOfBitmap(depth.get()));
    if (normals) p.drawImage(0, 0, ImageOfBitmap(normals.get()));
    return out;
}
