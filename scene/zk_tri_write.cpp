// Face-writing routines: triangles, quad grids and fans.
#include "scene/zk_tri_write.h"

namespace {

// Values above 2^31 - 1 turn negative: 0xFFFFFFFF is stored as -1.
int32_t Index(uint32_t v) {
    return static_cast<int32_t>(v);
}

} // namespace

extern "C" {

// Only the outer two indices trade places; b stays in the middle, which is enough to reverse the
// winding.
_ZK_LFACE* My_ZK_LFace_Set_Ex(_ZK_LFACE* face, uint32_t a, uint32_t b, uint32_t c, uint32_t flip) {
    if (flip != 0) {
        face->i0 = Index(c);
        face->i2 = Index(a);
    } else {
        face->i0 = Index(a);
        face->i2 = Index(c);
    }
    face->i1 = Index(b);
    return face;
}

_ZK_LFACE* ZK_Tri_Write_Plane(_ZK_LFACE* faces, uint32_t base, int32_t rowStride, uint32_t cols,
                              uint32_t rows, uint32_t wrapCols, uint32_t wrapRows, uint32_t flip) {
    // Index arithmetic wraps modulo 2^32 like the indices themselves, so a
    // negative stride walks downwards.
    const uint32_t stride = static_cast<uint32_t>(rowStride);
    for (uint32_t i = 0; i < rows; ++i) {
        const uint32_t r0 = base + stride * i;
        // A wrapped last row takes base as its lower edge. With base 0, stride 2 and two rows, the
        // second quad row has r0 = 2 and r1 = 0 instead of 4.
        const uint32_t r1 = (wrapRows != 0 && i == rows - 1) ? base : r0 + stride;
        for (uint32_t j = 0; j < cols; ++j) {
            const uint32_t jn = (wrapCols != 0 && j == cols - 1) ? 0 : j + 1;
            const uint32_t a = r0 + j, b = r1 + j, c = r1 + jn, d = r0 + jn;
            // Flipping also changes the diagonal: a to c normally, b to d here. On a quad that is
            // not flat the two settings give slightly different surfaces, not just opposite
            // windings.
            if (flip != 0) {
                My_ZK_LFace_Set_Ex(faces++, d, c, b, 0);
                My_ZK_LFace_Set_Ex(faces++, d, b, a, 0);
            } else {
                My_ZK_LFace_Set_Ex(faces++, a, b, c, 0);
                My_ZK_LFace_Set_Ex(faces++, a, c, d, 0);
            }
        }
    }
    return faces;
}

_ZK_LFACE* ZK_Tri_Write_Fan(_ZK_LFACE* faces, uint32_t center, uint32_t first, uint32_t count,
                            uint32_t wrap, uint32_t flip) {
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t cur = first + k;
        // An open fan reads count + 1 rim vertices, a wrapped one only count: first 4 and count 3
        // end with the pair (6, 4).
        const uint32_t next = (wrap != 0 && k == count - 1) ? first : cur + 1;
        if (flip != 0) {
            My_ZK_LFace_Set_Ex(faces++, center, next, cur, 0);
        } else {
            My_ZK_LFace_Set_Ex(faces++, center, cur, next, 0);
        }
    }
    return faces;
}

} // extern "C"
