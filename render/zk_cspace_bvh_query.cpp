// Fast collision structure: the nearest-hit query.
//
// The traversal visits the children a ray enters nearest first and skips
// those entered beyond the best hit. Each leaf's triangles first take a
// four-lane single-precision test whose margins bound its rounding errors
// (below); a lane it cannot rule out takes the collision space's own
// double-precision test (BvhExactTriangle, RayTriangleByVertices bit for
// bit), which alone decides hits, points and distances. The best hit is the nearest accepted one,
// the lowest face number among equal distances: the linear scan's answer, which the octree's is.
//
// The single-precision test is Möller-Trumbore on the float corners, with
// the direction scaled by a power of two so that its largest component
// lies in [1, 2). With S = |origin| + the largest |coordinate| of the scene
// (maximum norms) and L the largest edge component of the triangle, a
// first-order bound of its rounding errors is 54 ulp * S * |d| * L for the
// u and v numerators and for the determinant's 54 ulp * |d| * L * L, and
// 54 ulp * S * L * L for the distance numerator; the margins are 256 ulp
// times those products, which also covers the exact test's own (double)
// errors. A lane is ruled out only when a numerator lies beyond its margin
// on the outside, and only when the determinant's sign is sure. Boxes are
// widened by 2^-16 of the scene's extent plus 2^-20 of S, which covers the
// slab test's rounding (8 ulp of S) and the distance by which an exact hit
// can lie outside its triangle: far less for ordinary rays, and at worst
// about 2^-23 S times the triangle's aspect ratio for unit directions
// within 1e-7 of its plane, where the exact test's parallel limit stops
// them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/zk_cspace_bvh_internal.h"
#include "render/zk_cspace_geom_internal.h"

namespace torvane::render {
namespace {

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

inline F4 Splat4(float x) {
    return F4{x, x, x, x};
}
inline F4 Load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// a < b ? a : b and a > b ? a : b, lane by lane.
inline F4 Min4(F4 a, F4 b) {
#if defined(__SSE2__)
    return F4(_mm_min_ps(__m128(a), __m128(b)));
#else
    return a < b ? a : b;
#endif
}
inline F4 Max4(F4 a, F4 b) {
#if defined(__SSE2__)
    return F4(_mm_max_ps(__m128(a), __m128(b)));
#else
    return a > b ? a : b;
#endif
}
inline F4 Abs4(F4 a) {
    return F4(I4(a) & I4{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF});
}
// Lane i's truth as bit i.
inline uint32_t Bits4(I4 m) {
#if defined(__SSE2__)
    return static_cast<uint32_t>(_mm_movemask_ps(__m128(m)));
#else
    return static_cast<uint32_t>((m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8));
#endif
}

constexpr float kUlp = 0x1p-24f;
constexpr float kMarginUlps = 256.0f;
constexpr float kBoxSlackExtent = 0x1p-16f;
constexpr float kBoxSlackCoord = 0x1p-20f;
constexpr float kFarRelative = 0x1p-16f; // relative slack of the distance cut
// Rays the single-precision tests cover: finite starts within this.
constexpr double kRayRange = 0x1p32;
// A direction component below 2^-60 of the largest is taken as 0 by the
// boxes; its reciprocal is then this, with the component's sign.
constexpr float kHugeInverse = 0x1p60f;
constexpr int kStackSize = 384; // 7 per level of at most 54
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A ray prepared for the boxes and the single-precision test, in units of
// the scaled direction ds (ray points o + t * ds).
struct FastRay {
    float o[3];     // the start in float
    float d[3];     // ds in float
    float inv[3];   // 1 / ds per axis
    float oNear[3]; // the start moved by the box slack towards the near planes
    float oFar[3];  // and towards the far planes
    int nearOff[3]; // float offsets of the near and far planes in a node
    int farOff[3];
    double len2;          // |ds|^2
    float slack;          // box widening
    float kE, kEt, kEdet; // the margins' factors
};

struct Best {
    double dist;
    uint32_t face; // kBvhNoFace for none yet
    double pos[3];
    float tBox; // boxes entered and triangles met beyond this are skipped
};

// The cuts for a new best hit. Before the first there are none: hits at
// the start distance 1e16 or beyond are never accepted.
void SetCuts(const FastRay& fr, Best* b) {
    const float lenInv = static_cast<float>(1.0 / std::sqrt(fr.len2)) * (1.0f + kUlp * 4);
    const float far = static_cast<float>(b->dist);
    b->tBox = (far + fr.slack) * lenInv * (1.0f + kFarRelative);
}

struct Query {
    const BvhRecord* R;
    _ZK_RAY3D_F64 ray; // for the exact test
    uint32_t exclude;  // a face number, or kBvhNoFace
    FastRay fr;
    Best best;

    // The exact test on lane i of blk and the acceptance rules.
    void Exact(const BvhBlock& blk, int i) {
        const uint32_t face = blk.face[i] & ~kBvhForceExact;
        if (face == exclude) return;
        const _ZK_VEC3D_F32 P0{blk.p[0][0][i], blk.p[0][1][i], blk.p[0][2][i]};
        const _ZK_VEC3D_F32 P1{blk.p[1][0][i], blk.p[1][1][i], blk.p[1][2][i]};
        const _ZK_VEC3D_F32 P2{blk.p[2][0][i], blk.p[2][1][i], blk.p[2][2][i]};
        double d, p[3];
        if (!BvhExactTriangle(ray, P0, P1, P2, &d, p)) return;
        if (!(d >= kMinHit<double>)) return;
        const bool nearer =
            d < best.dist || (d == best.dist && best.face != kBvhNoFace && face < best.face);
        if (!nearer) return;
        best.dist = d;
        best.face = face;
        best.pos[0] = p[0];
        best.pos[1] = p[1];
        best.pos[2] = p[2];
        SetCuts(fr, &best);
    }

    // The lanes of a leaf the single-precision test cannot rule out.
    uint32_t Candidates(const BvhBlock& blk, uint32_t lanes) const {
        const F4 p0x = Load4(blk.p[0][0]), p0y = Load4(blk.p[0][1]), p0z = Load4(blk.p[0][2]);
        const F4 e1x = Load4(blk.p[1][0]) - p0x, e1y = Load4(blk.p[1][1]) - p0y,
                 e1z = Load4(blk.p[1][2]) - p0z;
        const F4 e2x = Load4(blk.p[2][0]) - p0x, e2y = Load4(blk.p[2][1]) - p0y,
                 e2z = Load4(blk.p[2][2]) - p0z;
        const F4 dx = Splat4(fr.d[0]), dy = Splat4(fr.d[1]), dz = Splat4(fr.d[2]);
        const F4 tx = Splat4(fr.o[0]) - p0x, ty = Splat4(fr.o[1]) - p0y, tz = Splat4(fr.o[2]) - p0z;
        // p = d x e2, q = t x e1.
        const F4 px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
        const F4 qx = ty * e1z - tz * e1y, qy = tz * e1x - tx * e1z, qz = tx * e1y - ty * e1x;
        const F4 det = e1x * px + e1y * py + e1z * pz;
        const F4 un = tx * px + ty * py + tz * pz;
        const F4 vn = dx * qx + dy * qy + dz * qz;
        const F4 tn = e2x * qx + e2y * qy + e2z * qz;
        const F4 L = Max4(Max4(Max4(Abs4(e1x), Abs4(e1y)), Max4(Abs4(e1z), Abs4(e2x))),
                          Max4(Abs4(e2y), Abs4(e2z)));
        const F4 L2 = L * L;
        const F4 E = Splat4(fr.kE) * L, Et = Splat4(fr.kEt) * L2, Ed = Splat4(fr.kEdet) * L2;
        // The numerators with the determinant's sign taken out.
        const I4 sign = I4(det) & I4{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
        const F4 adet = Abs4(det);
        const F4 u = F4(I4(un) ^ sign), v = F4(I4(vn) ^ sign), t = F4(I4(tn) ^ sign);
        const I4 inside = (u >= -E) & (v >= -E) & (u + v <= adet + (E + E + Ed)) & (t >= -Et) &
                          (t - Et <= Splat4(best.tBox) * (adet + Ed));
        const I4 unsure = adet <= Ed;
        const I4 forced = I4{int32_t(blk.face[0]), int32_t(blk.face[1]), int32_t(blk.face[2]),
                             int32_t(blk.face[3])} < I4{0, 0, 0, 0};
        return Bits4(inside | unsure | forced) & lanes;
    }

    void Leaf(uint32_t word) {
        const BvhBlock& blk = R->blocks[BvhLeafBlock(word)];
        const uint32_t lanes = ((1u << BvhLeafCount(word)) - 1u) << BvhLeafLane(word);
        for (uint32_t c = Candidates(blk, lanes); c != 0; c &= c - 1) Exact(blk, __builtin_ctz(c));
    }

    void Traverse() {
        struct Entry {
            uint32_t word;
            float t;
        } stack[kStackSize];
        int sp = 0;
        uint32_t cur = 0; // the root node
        const F4 oNx = Splat4(fr.oNear[0]), oNy = Splat4(fr.oNear[1]), oNz = Splat4(fr.oNear[2]);
        const F4 oFx = Splat4(fr.oFar[0]), oFy = Splat4(fr.oFar[1]), oFz = Splat4(fr.oFar[2]);
        const F4 ix = Splat4(fr.inv[0]), iy = Splat4(fr.inv[1]), iz = Splat4(fr.inv[2]);
        const int nx = fr.nearOff[0], ny = fr.nearOff[1], nz = fr.nearOff[2];
        const int fx = fr.farOff[0], fy = fr.farOff[1], fz = fr.farOff[2];
        for (;;) {
            if (BvhIsLeaf(cur)) {
                Leaf(cur);
            } else {
                const BvhNode& n = R->nodes[cur];
                const float* base = n.lo[0];
                // Children 0-3 and 4-7.
                const F4 tn0 =
                    Max4(Max4((Load4(base + nx) - oNx) * ix, (Load4(base + ny) - oNy) * iy),
                         Max4((Load4(base + nz) - oNz) * iz, Splat4(0.0f)));
                const F4 tf0 =
                    Min4(Min4((Load4(base + fx) - oFx) * ix, (Load4(base + fy) - oFy) * iy),
                         Min4((Load4(base + fz) - oFz) * iz, Splat4(best.tBox)));
                const F4 tn1 =
                    Max4(Max4((Load4(base + nx + 4) - oNx) * ix, (Load4(base + ny + 4) - oNy) * iy),
                         Max4((Load4(base + nz + 4) - oNz) * iz, Splat4(0.0f)));
                const F4 tf1 =
                    Min4(Min4((Load4(base + fx + 4) - oFx) * ix, (Load4(base + fy + 4) - oFy) * iy),
                         Min4((Load4(base + fz + 4) - oFz) * iz, Splat4(best.tBox)));
                uint32_t hit = Bits4(tn0 <= tf0) | (Bits4(tn1 <= tf1) << 4);
                if (hit != 0) {
                    float tn[kBvhWidth];
                    std::memcpy(tn, &tn0, sizeof tn0);
                    std::memcpy(tn + 4, &tn1, sizeof tn1);
                    // The children entered, nearest first; the rest wait on
                    // the stack, farthest deepest.
                    Entry e[kBvhWidth];
                    int m = 0;
                    for (; hit != 0; hit &= hit - 1) {
                        const int c = __builtin_ctz(hit);
                        const Entry x{n.child[c], tn[c]};
                        // What the child's visit reads first.
                        if (BvhIsLeaf(x.word))
                            __builtin_prefetch(&R->blocks[BvhLeafBlock(x.word)]);
                        else
                            __builtin_prefetch(&R->nodes[x.word]);
                        int j = m++;
                        while (j > 0 && e[j - 1].t > x.t) {
                            e[j] = e[j - 1];
                            --j;
                        }
                        e[j] = x;
                    }
                    TORVANE_DCHECK(sp + m <= kStackSize);
                    for (int j = m - 1; j > 0; --j) stack[sp++] = e[j];
                    cur = e[0].word;
                    continue;
                }
            }
            // The next waiting child not beyond the best hit.
            for (;;) {
                if (sp == 0) return;
                const Entry& e = stack[--sp];
                if (e.t <= best.tBox) {
                    cur = e.word;
                    break;
                }
            }
        }
    }

    // Every triangle by the exact test: for rays outside the range of the
    // single-precision tests.
    void Scan() {
        for (uint64_t b = 0; b < R->numBlocks; ++b)
            for (int i = 0; i < 4; ++i)
                if (R->blocks[b].face[i] != kBvhNoFace) Exact(R->blocks[b], i);
    }
};

// How a ray is answered: by the traversal, by the scan, or at once. The
// exact test accepts no hit for a zero direction (parallel to every
// triangle) nor for a start or direction that is not finite (its distances
// are then infinite or NaN).
enum class RayKind { kFast, kScan, kMiss };

RayKind PrepareFastRay(const BvhRecord& R, const _ZK_RAY3D_F64& r, FastRay* fr) {
    const double o[3] = {r.Pos.x, r.Pos.y, r.Pos.z}, d[3] = {r.Dir.x, r.Dir.y, r.Dir.z};
    double omax = 0, dmax = 0;
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(o[k]) || !std::isfinite(d[k])) return RayKind::kMiss;
        omax = std::max(omax, std::fabs(o[k]));
        dmax = std::max(dmax, std::fabs(d[k]));
    }
    if (dmax == 0) return RayKind::kMiss;
    if (!(omax <= kRayRange)) return RayKind::kScan;
    // dmax * scale in [1, 2): the power of two of dmax's exponent, inverted.
    uint64_t bits;
    std::memcpy(&bits, &dmax, sizeof bits);
    const uint64_t exponent = (bits >> 52) & 0x7FF;
    if (exponent < 2 || exponent > 2044) return RayKind::kScan; // beyond any real scene
    const uint64_t scaleBits = (2046 - exponent) << 52;
    double scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    double len2 = 0;
    for (int k = 0; k < 3; ++k) {
        const double ds = d[k] * scale;
        len2 += ds * ds;
        fr->o[k] = static_cast<float>(o[k]);
        fr->d[k] = static_cast<float>(ds);
    }
    const float S = static_cast<float>(omax) + R.vmax;
    fr->slack = kBoxSlackExtent * R.extent + kBoxSlackCoord * S;
    fr->len2 = len2;
    const float kM = kMarginUlps * kUlp;
    fr->kE = kM * S * 2.0f; // |ds| below 2
    fr->kEt = kM * S;
    fr->kEdet = kM * 2.0f;
    for (int k = 0; k < 3; ++k) {
        const bool neg = std::signbit(fr->d[k]);
        fr->inv[k] = std::fabs(fr->d[k]) >= 0x1p-60f ? 1.0f / fr->d[k]
                                                     : (neg ? -kHugeInverse : kHugeInverse);
        const float s = neg ? -fr->slack : fr->slack;
        fr->oNear[k] = fr->o[k] + s;
        fr->oFar[k] = fr->o[k] - s;
        const int lo = static_cast<int>(offsetof(BvhNode, lo) / sizeof(float)) + kBvhWidth * k;
        const int hi = static_cast<int>(offsetof(BvhNode, hi) / sizeof(float)) + kBvhWidth * k;
        fr->nearOff[k] = neg ? hi : lo;
        fr->farOff[k] = neg ? lo : hi;
    }
    return RayKind::kFast;
}

// The mesh and face of a face number.
_ZK_FACE_INDEX FaceIndexOf(const BvhRecord& R, uint32_t g) {
    const BvhMesh* m = BvhMeshOfNumber(R, g);
    return ZK_FaceIndex_MF(static_cast<int32_t>(m - R.meshes), static_cast<int32_t>(g - m->Base));
}

} // namespace
} // namespace torvane::render

using namespace torvane::render;

extern "C" {

_ZK_FACE_INDEX ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(const HZK_CSPACE_BVH__* bvh,
                                                          _ZK_VEC3D_F64* outPos, double* outDepth,
                                                          const _ZK_RAY3D_F64* ray,
                                                          _ZK_FACE_INDEX ExcludeFace,
                                                          int normalizeDir) {
    const BvhRecord* R = BvhRecordOf(bvh);
    if (R == nullptr || outPos == nullptr || outDepth == nullptr || ray == nullptr)
        return ZK_FACE_INDEX_NONE;
    if (R->numNodes == 0) return ZK_FACE_INDEX_NONE;
    Query q;
    q.R = R;
    // Field by field: a whole-record copy is read back in halves, which
    // stalls the loads.
    q.ray.Pos.x = ray->Pos.x;
    q.ray.Pos.y = ray->Pos.y;
    q.ray.Pos.z = ray->Pos.z;
    q.ray.Dir.x = ray->Dir.x;
    q.ray.Dir.y = ray->Dir.y;
    q.ray.Dir.z = ray->Dir.z;
    if (normalizeDir != 0) hx3d::HX3DVec3Normalize(&q.ray.Dir, &ray->Dir);
    q.exclude = kBvhNoFace;
    const uint32_t em = MeshOf(ExcludeFace), ef = FaceOf(ExcludeFace);
    if (ExcludeFace >= 0 && em < R->numMeshes && ef < R->meshes[em].NumFaces)
        q.exclude = R->meshes[em].Base + ef;
    q.best.dist = kNearestStart<double>;
    q.best.face = kBvhNoFace;
    switch (PrepareFastRay(*R, q.ray, &q.fr)) {
    case RayKind::kFast:
        q.best.tBox = kInfinity;
        q.Traverse();
        break;
    case RayKind::kScan:
        q.fr.slack = 0; // the scan makes no cuts
        q.fr.len2 = 1;
        q.Scan();
        break;
    case RayKind::kMiss: break;
    }
    if (q.best.face == kBvhNoFace) return ZK_FACE_INDEX_NONE;
    *outPos = {q.best.pos[0], q.best.pos[1], q.best.pos[2]};
    *outDepth = q.best.dist;
    return FaceIndexOf(*R, q.best.face);
}

} // extern "C"
