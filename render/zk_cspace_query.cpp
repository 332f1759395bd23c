// Collision space: the nearest-hit queries, for both precisions.
//
// Two walks give the same answers. The tree search follows the tree and its
// data blocks step by step. The fast search walks the flat copy (children of
// a node side by side, face records with the inverse's columns) and runs the
// exact ray-box test only where a cheap slab test with a safety margin cannot
// settle its outcome: a box the ray misses (or meets) by more than about a
// millionth of its distance is one the exact test rejects (or accepts) too,
// because that test decides by the angles the box subtends, whose rounding
// errors are far below that margin. Candidates, their order, every triangle
// test and every acceptance are those of the tree search.
#include "render/zk_cspace_boxtest_internal.h"
#include "render/zk_cspace_geom_internal.h"

using namespace torvane::render;

namespace {

template <typename T>
struct Hit {
    T depth;
    T pos[3];
};

template <typename T>
bool InsideHalfOpen(const T p[3], const T mn[3], const T mx[3]) {
    return mn[0] <= p[0] && p[0] < mx[0] && mn[1] <= p[1] && p[1] < mx[1] && mn[2] <= p[2] &&
           p[2] < mx[2];
}

template <typename T>
void ToArray(const V3<T>& v, T out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

template <typename T>
void WriteHit(const Hit<T>& h, V3<T>* outPos, T* outDepth) {
    outPos->x = h.pos[0];
    outPos->y = h.pos[1];
    outPos->z = h.pos[2];
    *outDepth = h.depth;
}

// ---- The tree search ----

template <typename T>
_ZK_FACE_INDEX TreeSearch(const Space<T>* s, Hit<T>* out, HBINPIX3D node, const Ray3<T>& ray,
                          _ZK_FACE_INDEX exclude, uint32_t levelLimit) {
    using Pixel = Pixel<T>;
    if (node == nullptr) return ZK_FACE_INDEX_NONE;
    if (BinPix3D_IsGeneratedSub(node) != 0) {
        struct Cand {
            HBINPIX3D node;
            const Pixel* block;
            T dist;
        } cand[8];
        int n = 0;
        for (uint32_t c = 0; c < 8; ++c) {
            HBINPIX3D child = BinPix3D_GetSubPixel(node, c);
            const Pixel* b = child != nullptr ? BlockOf<T>(child) : nullptr;
            if (b == nullptr || b->FaceCount == 0) continue;
            if (!hx3d::HX3DRay3IntersectCube(&ray.Pos, &ray.Dir, &b->Min, &b->Max)) continue;
            cand[n++] = {child, b, hx3d::HX3DVec3DistanceSqr(&b->Center, &ray.Pos)};
        }
        // Exchange sort by distance, swapping only on strictly greater, so
        // equal distances keep the lower child first.
        for (int i = n - 1; i > 0; --i)
            for (int j = 0; j < i; ++j)
                if (cand[j].dist > cand[j + 1].dist) std::swap(cand[j], cand[j + 1]);
        if (levelLimit != 0 && BinPix3D_Get_Level(node) >= levelLimit) {
            V3<T> p;
            out->depth = n > 0 ? cand[0].dist : T(0);
            hx3d::HX3DVec3MoveDir(&p, &ray.Pos, &ray.Dir, out->depth);
            ToArray<T>(p, out->pos);
            return 0;
        }
        for (int i = 0; i < n; ++i) {
            Hit<T> h;
            const _ZK_FACE_INDEX f = TreeSearch<T>(s, &h, cand[i].node, ray, exclude, levelLimit);
            if (f == ZK_FACE_INDEX_NONE || f == exclude) continue;
            T mn[3], mx[3];
            ToArray<T>(cand[i].block->Min, mn);
            ToArray<T>(cand[i].block->Max, mx);
            if (!InsideHalfOpen<T>(h.pos, mn, mx)) continue;
            *out = h;
            return f;
        }
        return ZK_FACE_INDEX_NONE;
    }
    const Pixel* b = BlockOf<T>(node);
    if (b == nullptr || b->FaceCount == 0) return ZK_FACE_INDEX_NONE;
    T best = kNearestStart<T>;
    _ZK_FACE_INDEX found = ZK_FACE_INDEX_NONE;
    for (uint32_t i = 0; i < b->FaceCount; ++i) {
        const _ZK_FACE_INDEX fi = b->FaceList[i];
        // The excluded face (a shadow ray's own) is skipped here, not only
        // at the parent: a leaf keeps one hit, and keeping that face would
        // hide every farther blocker in the leaf.
        if (fi == exclude) continue;
        const auto& e = s->Meshes[MeshOf(fi)];
        const _ZK_LFACE& tri = e.Faces[FaceOf(fi)];
        T d;
        V3<T> p;
        if (!RayTriangleByVertices<T>(&d, &p, ray, e.Positions[tri.i0], e.Positions[tri.i1],
                                      e.Positions[tri.i2]))
            continue;
        if (d < best && d >= kMinHit<T>) {
            best = d;
            found = fi;
            ToArray<T>(p, out->pos);
        }
    }
    if (found != ZK_FACE_INDEX_NONE) out->depth = best;
    return found;
}

// ---- The fast search ----

template <typename T>
struct RayCtx {
    const Space<T>* space;
    const FlatTree<T>* accel;
    BoxRay<T> box; // the ray as the box tests see it
    _ZK_FACE_INDEX exclude;
};

template <typename T>
bool BoxPasses(const RayCtx<T>& c, const T mn[3], const T mx[3], int kind) {
    if (kind != kBoxUnsure) return kind == kBoxHit;
    const V3<T> a{mn[0], mn[1], mn[2]}, b{mx[0], mx[1], mx[2]};
    return hx3d::HX3DRay3IntersectCube(&c.box.pos, &c.box.dir, &a, &b) != 0;
}

template <typename T>
_ZK_FACE_INDEX FastLeaf(const RayCtx<T>& c, uint32_t list, Hit<T>* out) {
    const FlatTree<T>& A = *c.accel;
    const uint32_t count = A.refs[list];
    const uint32_t* refs = A.refs + list + 1;
    for (uint32_t i = 0; i < count; ++i) __builtin_prefetch(&A.faces[refs[i]]);
    // The ray in locals, which the writes below cannot touch.
    const T o[3] = {c.box.o[0], c.box.o[1], c.box.o[2]};
    const T d[3] = {c.box.d[0], c.box.d[1], c.box.d[2]};
    T best = kNearestStart<T>, bestPos[3] = {0, 0, 0};
    _ZK_FACE_INDEX found = ZK_FACE_INDEX_NONE;
    for (uint32_t i = 0; i < count; ++i) {
        const FlatFace<T>& r = A.faces[refs[i]];
        if (r.face == c.exclude) continue; // as in the tree search's leaf
        T rw = r.rw;
        if (rw != rw) {
            const auto& e = c.space->Meshes[MeshOf(r.face)];
            rw = PointDivisor<T>(o, e.FaceInvMatrices[FaceOf(r.face)]);
        }
        T u, v;
        if (!RayFaceCoords<T>(o, d, r, rw, &u, &v)) continue;
        const auto& e = c.space->Meshes[MeshOf(r.face)];
        T dist, p[3];
        FacePoint<T>(e.FaceMatrices[FaceOf(r.face)], u, v, o, &dist, p);
        if (dist < best && dist >= kMinHit<T>) {
            best = dist;
            found = r.face;
            bestPos[0] = p[0];
            bestPos[1] = p[1];
            bestPos[2] = p[2];
        }
    }
    if (found != ZK_FACE_INDEX_NONE) {
        out->depth = best;
        out->pos[0] = bestPos[0];
        out->pos[1] = bestPos[1];
        out->pos[2] = bestPos[2];
    }
    return found;
}

template <typename T>
_ZK_FACE_INDEX FastGroup(const RayCtx<T>& c, uint32_t g, T mu2, Hit<T>* out) {
    const FlatGroup& G = c.accel->groups[g];
    // Per axis, the lower and upper children's intervals (lane h for half
    // h), their slabs and their centres' offsets from the start.
    V2<T> mn[3], mx[3], cd[3];
    Slab2<T> slab[3];
    for (int k = 0; k < 3; ++k) {
        ChildIntervals2<T>(*c.accel, G, k, &mn[k], &mx[k]);
        slab[k] = AxisSlab2<T>(c.box, k, mn[k], mx[k], mu2);
        cd[k] = (mn[k] + mx[k]) * Splat<T>(T(0.5)) - c.box.oV[k];
    }
    uint32_t miss, hit;
    if (c.box.allUsable) {
        ClassifyChildren2<T>(slab, &miss, &hit);
    } else {
        Slab<T> one[3][2];
        for (int k = 0; k < 3; ++k)
            for (int h = 0; h < 2; ++h)
                one[k][h] = {slab[k].loR[h], slab[k].hiR[h], slab[k].loA[h], slab[k].hiA[h],
                             mn[k][h] <= c.box.o[k] && c.box.o[k] <= mx[k][h]};
        ClassifyChildren<T>(c.box, one, &miss, &hit);
    }
    const V2<T> sq[3] = {cd[0] * cd[0], cd[1] * cd[1], cd[2] * cd[2]};
    struct Cand {
        T dist;
        uint8_t child;
        uint8_t kind;
    } cand[8];
    int n = 0;
    // What the candidates' searches read first.
    for (uint32_t left = G.nonEmpty & ~miss; left != 0; left &= left - 1) {
        const uint32_t i = static_cast<uint32_t>(__builtin_ctz(left));
        if ((G.leafMask >> i) & 1u)
            __builtin_prefetch(&c.accel->refs[G.child[i]]);
        else
            __builtin_prefetch(&c.accel->groups[G.child[i]]);
    }
    for (uint32_t left = G.nonEmpty & ~miss; left != 0; left &= left - 1) {
        const uint8_t i = static_cast<uint8_t>(__builtin_ctz(left));
        const int hx = i & 1, hy = (i >> 1) & 1, hz = (i >> 2) & 1;
        // The squared distance of the centre, summed as HX3DVec3DistanceSqr does.
        const T dist = sq[0][hx] + sq[1][hy] + sq[2][hz];
        // Stable insertion: after every candidate at the same distance.
        int j = n++;
        while (j > 0 && cand[j - 1].dist > dist) {
            cand[j] = cand[j - 1];
            --j;
        }
        cand[j] = {dist, i, static_cast<uint8_t>((hit >> i) & 1u ? kBoxHit : kBoxUnsure)};
    }
    for (int k = 0; k < n; ++k) {
        const uint8_t i = cand[k].child;
        const int hx = i & 1, hy = (i >> 1) & 1, hz = (i >> 2) & 1;
        const T bmn[3] = {mn[0][hx], mn[1][hy], mn[2][hz]};
        const T bmx[3] = {mx[0][hx], mx[1][hy], mx[2][hz]};
        if (!BoxPasses<T>(c, bmn, bmx, cand[k].kind)) continue;
        Hit<T> h;
        _ZK_FACE_INDEX f;
        if ((G.leafMask >> i) & 1u) {
            f = FastLeaf<T>(c, G.child[i], &h);
        } else {
            // Margin2 of the child's box, from the offsets at hand.
            const T l = T(1.5) * (bmx[0] - bmn[0]) + std::fabs(cd[0][hx]) + std::fabs(cd[1][hy]) +
                        std::fabs(cd[2][hz]);
            f = FastGroup<T>(c, G.child[i], T(2) * kMargin<T> * l, &h);
        }
        if (f == ZK_FACE_INDEX_NONE || f == c.exclude) continue;
        if (!InsideHalfOpen<T>(h.pos, bmn, bmx)) continue;
        *out = h;
        return f;
    }
    return ZK_FACE_INDEX_NONE;
}

// The fast search takes rays whose coordinates stay in the range the margins
// assume; others go to the tree search.
template <typename T>
bool FastRay(const Ray3<T>& r) {
    const T v[6] = {r.Pos.x, r.Pos.y, r.Pos.z, r.Dir.x, r.Dir.y, r.Dir.z};
    for (T x : v)
        if (!(std::fabs(x) <= kMaxCoord<T>)) return false;
    return true;
}

template <typename T>
_ZK_FACE_INDEX FastSearch(const Space<T>* s, const FlatTree<T>* a, const Ray3<T>& ray,
                          _ZK_FACE_INDEX exclude, Hit<T>* out) {

    RayCtx<T> c;
    c.space = s;
    c.accel = a;
    c.box = MakeBoxRay<T>(ray);
    c.exclude = exclude;

    const T mu2 = Margin2<T>(c.box, a->rootMn, a->rootMx);
    // A start inside the root's box passes the exact test at once (every
    // projection holds it); other starts are classified.
    const T* o = c.box.o;
    const bool inside = a->rootMn[0] <= o[0] && o[0] <= a->rootMx[0] && a->rootMn[1] <= o[1] &&
                        o[1] <= a->rootMx[1] && a->rootMn[2] <= o[2] && o[2] <= a->rootMx[2];
    if (!inside &&
        !BoxPasses<T>(c, a->rootMn, a->rootMx, Classify<T>(c.box, a->rootMn, a->rootMx, mu2)))
        return ZK_FACE_INDEX_NONE;
    if (a->rootIsLeaf)
        return a->rootHasFaces ? FastLeaf<T>(c, a->rootChild, out) : ZK_FACE_INDEX_NONE;
    return FastGroup<T>(c, a->rootChild, mu2, out);
}

template <typename T>
_ZK_FACE_INDEX Query(const Space<T>* space, V3<T>* outPos, T* outDepth, const Ray3<T>* ray,
                     _ZK_FACE_INDEX exclude, uint32_t levelLimit, int normalizeDir) {
    if (space == nullptr || outPos == nullptr || outDepth == nullptr || ray == nullptr)
        return ZK_FACE_INDEX_NONE;
    if (space->Root == nullptr) return ZK_FACE_INDEX_NONE;
    Ray3<T> r = *ray;
    if (normalizeDir != 0) hx3d::HX3DVec3Normalize(&r.Dir, &r.Dir);
    const auto* a = reinterpret_cast<const FlatTree<T>*>(space->Accel);
    // The level stop can only happen when the tree has interior nodes that
    // deep; the fast search never stops early.
    const bool mayStop =
        levelLimit != 0 && (a == nullptr || (a->hasInterior && levelLimit <= a->maxInteriorLevel));
    Hit<T> h;
    _ZK_FACE_INDEX f;
    if (a != nullptr && a->boxMarginsValid && !mayStop && FastRay<T>(r)) {
        f = FastSearch<T>(space, a, r, exclude, &h);
    } else {
        const auto* b = BlockOf<T>(space->Root);
        if (b == nullptr || !hx3d::HX3DRay3IntersectCube(&r.Pos, &r.Dir, &b->Min, &b->Max))
            return ZK_FACE_INDEX_NONE;
        f = TreeSearch<T>(space, &h, space->Root, r, exclude, levelLimit);
    }
    if (f != ZK_FACE_INDEX_NONE) WriteHit<T>(h, outPos, outDepth);
    return f;
}

template <typename T>
int32_t IntersectFace(const Space<T>* space, T* outDepth, V3<T>* outPos, const Ray3<T>* ray,
                      _ZK_FACE_INDEX face) {
    if (space == nullptr || ray == nullptr || space->Meshes == nullptr) return 0;
    const uint32_t m = MeshOf(face), f = FaceOf(face);
    if (m >= space->NumMeshes) return 0;
    const auto& e = space->Meshes[m];
    if (f >= e.NumFaces || e.Positions == nullptr || e.Faces == nullptr) return 0;
    const _ZK_LFACE& tri = e.Faces[f];
    auto ok = [&](int32_t i) { return i >= 0 && static_cast<uint32_t>(i) < e.NumVerts; };
    if (!ok(tri.i0) || !ok(tri.i1) || !ok(tri.i2)) return 0;
    return RayTriangleByVertices<T>(outDepth, outPos, *ray, e.Positions[tri.i0],
                                    e.Positions[tri.i1], e.Positions[tri.i2]);
}

template <typename T>
int32_t PixelMinMaxPtr(const V3<T>** minPtr, const V3<T>** maxPtr, HBINPIX3D node) {
    if (minPtr == nullptr || maxPtr == nullptr || ZK_IsInvalidHandle_(node, ZK_KEY_BINPIX3D))
        return ZK_CSPACE_E_ARG;
    const auto* b = BlockOf<T>(node);
    *minPtr = b != nullptr ? &b->Min : nullptr;
    *maxPtr = b != nullptr ? &b->Max : nullptr;
    return ZK_CSPACE_OK;
}

template <typename T>
int32_t PixelMinMax(V3<T>* outMin, V3<T>* outMax, HBINPIX3D node) {
    if (outMin == nullptr || outMax == nullptr) return ZK_CSPACE_E_ARG;
    const V3<T>*mn, *mx;
    const int32_t rc = PixelMinMaxPtr<T>(&mn, &mx, node);
    if (rc != ZK_CSPACE_OK) return rc;
    *outMin = mn != nullptr ? *mn : V3<T>{0, 0, 0};
    *outMax = mx != nullptr ? *mx : V3<T>{0, 0, 0};
    return ZK_CSPACE_OK;
}

template <typename T>
_ZK_FACE_INDEX TreeQuery(const Space<T>* space, V3<T>* outPos, T* outDepth, HBINPIX3D node,
                         const Ray3<T>* ray, _ZK_FACE_INDEX exclude, uint32_t levelLimit) {
    if (space == nullptr || outPos == nullptr || outDepth == nullptr || ray == nullptr ||
        ZK_IsInvalidHandle_(node, ZK_KEY_BINPIX3D))
        return ZK_FACE_INDEX_NONE;
    Hit<T> h;
    const _ZK_FACE_INDEX f = TreeSearch<T>(space, &h, node, *ray, exclude, levelLimit);
    if (f != ZK_FACE_INDEX_NONE) WriteHit<T>(h, outPos, outDepth);
    return f;
}

} // namespace

extern "C" {

_ZK_FACE_INDEX ZK_CSpace_GetDepthByRay3D_FaceIndex_f64(
    const _ZK_CSPACE_F64* space, _ZK_VEC3D_F64* outPos, double* outDepth, const _ZK_RAY3D_F64* ray,
    _ZK_FACE_INDEX ExcludeFace, uint32_t LevelLimit, uint32_t reserved, int normalizeDir) {
    (void)reserved;
    return Query<double>(space, outPos, outDepth, ray, ExcludeFace, LevelLimit, normalizeDir);
}
_ZK_FACE_INDEX ZK_CSpace_GetDepthByRay3D_FaceIndex_f32(
    const _ZK_CSPACE_F32* space, _ZK_VEC3D_F32* outPos, float* outDepth, const _ZK_RAY3D_F32* ray,
    _ZK_FACE_INDEX ExcludeFace, uint32_t LevelLimit, uint32_t reserved, int normalizeDir) {
    (void)reserved;
    return Query<float>(space, outPos, outDepth, ray, ExcludeFace, LevelLimit, normalizeDir);
}

_ZK_FACE_INDEX ZK_CSpace__GetDepthByRay3D_FaceIndex_f64(const _ZK_CSPACE_F64* space,
                                                        _ZK_VEC3D_F64* outPos, double* outDepth,
                                                        HBINPIX3D node, const _ZK_RAY3D_F64* ray,
                                                        _ZK_FACE_INDEX ExcludeFace,
                                                        uint32_t LevelLimit, uint32_t reserved) {
    (void)reserved;
    return TreeQuery<double>(space, outPos, outDepth, node, ray, ExcludeFace, LevelLimit);
}
_ZK_FACE_INDEX ZK_CSpace__GetDepthByRay3D_FaceIndex_f32(const _ZK_CSPACE_F32* space,
                                                        _ZK_VEC3D_F32* outPos, float* outDepth,
                                                        HBINPIX3D node, const _ZK_RAY3D_F32* ray,
                                                        _ZK_FACE_INDEX ExcludeFace,
                                                        uint32_t LevelLimit, uint32_t reserved) {
    (void)reserved;
    return TreeQuery<float>(space, outPos, outDepth, node, ray, ExcludeFace, LevelLimit);
}

int32_t ZK_CSpace_Ray3IntersectFace_f64(const _ZK_CSPACE_F64* space, double* outDepth,
                                        _ZK_VEC3D_F64* outPos, const _ZK_RAY3D_F64* ray,
                                        _ZK_FACE_INDEX face) {
    return IntersectFace<double>(space, outDepth, outPos, ray, face);
}
int32_t ZK_CSpace_Ray3IntersectFace_f32(const _ZK_CSPACE_F32* space, float* outDepth,
                                        _ZK_VEC3D_F32* outPos, const _ZK_RAY3D_F32* ray,
                                        _ZK_FACE_INDEX face) {
    return IntersectFace<float>(space, outDepth, outPos, ray, face);
}

int32_t ZK_CSpace_GetPixelMinMax_f64(const _ZK_CSPACE_F64* space, _ZK_VEC3D_F64* outMin,
                                     _ZK_VEC3D_F64* outMax, HBINPIX3D node) {
    if (space == nullptr) return ZK_CSPACE_E_ARG;
    return PixelMinMax<double>(outMin, outMax, node);
}
int32_t ZK_CSpace_GetPixelMinMax_f32(const _ZK_CSPACE_F32* space, _ZK_VEC3D_F32* outMin,
                                     _ZK_VEC3D_F32* outMax, HBINPIX3D node) {
    if (space == nullptr) return ZK_CSPACE_E_ARG;
    return PixelMinMax<float>(outMin, outMax, node);
}

int32_t ZK_CSpace__GetPixelMinMax_Ptr_f64(const _ZK_CSPACE_F64* space, const _ZK_VEC3D_F64** minPtr,
                                          const _ZK_VEC3D_F64** maxPtr, HBINPIX3D node) {
    if (space == nullptr) return ZK_CSPACE_E_ARG;
    return PixelMinMaxPtr<double>(minPtr, maxPtr, node);
}
int32_t ZK_CSpace__GetPixelMinMax_Ptr_f32(const _ZK_CSPACE_F32* space, const _ZK_VEC3D_F32** minPtr,
                                          const _ZK_VEC3D_F32** maxPtr, HBINPIX3D node) {
    if (space == nullptr) return ZK_CSPACE_E_ARG;
    return PixelMinMaxPtr<float>(minPtr, maxPtr, node);
}

} // extern "C"
