// Throughput of the HX3D routines the renderer and the collision space call
// in hot loops, through the exported C functions and through the inline
// copies of hx3d_inline.hpp. Each iteration runs one query on the next of a
// fixed set of seeded random inputs.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/hx3d.h"
#include "foundation/hx3d_geom.h"
#include "foundation/hx3d_inline.hpp"

namespace {

// Feeds precomputed points, directions, triangles and one matrix to geometry routines passed as
// template arguments, so an exported function and its inline twin run through the same loop on the
// same data. GetInputs fills the arrays once, on first use, and the benchmarks then only read
// them. Entries with the same index belong together: p with d, and a with b and c.
struct Inputs {
    std::vector<_ZK_VEC3D_F64> p, d, a, b, c;
    _ZK_VEC3D_F64 lo{-0.5, -0.5, -0.5}, hi{0.5, 0.5, 0.5};
    _ZK_MAT4X4_F64 m;
};

const Inputs& GetInputs() {
    static const Inputs in = [] {
        Inputs r;
        // The constant seed repeats the same inputs on each run, so timings of the two variants
        // stay comparable.
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> u(-2, 2);
        auto v = [&] { return _ZK_VEC3D_F64{u(rng), u(rng), u(rng)}; };
        for (int i = 0; i < 1024; ++i) {
            r.p.push_back(v());
            _ZK_VEC3D_F64 t = v();
            // Dividing t by 4 brings it into the box from -0.5 to 0.5, and subtracting the start
            // point makes p + d land there, so the rays aim at the box. With p.x = 1.5 and t.x =
            // -1 the target is -0.25 and d.x is -1.75. The direction is not normalized.
            _ZK_VEC3D_F64 d{t.x / 4 - r.p.back().x, t.y / 4 - r.p.back().y, t.z / 4 - r.p.back().z};
            r.d.push_back(d);
            r.a.push_back(v());
            r.b.push_back(v());
            r.c.push_back(v());
        }
        HX3DMatrix4x4SclRotPos3D_f64(&r.m, 1, 2, 3, 0.1, 0.2, 0.3, 4, 5, 6);
        return r;
    }();
    return in;
}

// F is a compile-time constant rather than a runtime pointer, which lets the compiler inline the
// header version into the loop.
template <int32_t (*F)(const _ZK_VEC3D_F64*, const _ZK_VEC3D_F64*, const _ZK_VEC3D_F64*,
                       const _ZK_VEC3D_F64*)>
void RayBox(benchmark::State& state) {
    const Inputs& in = GetInputs();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(F(&in.p[i], &in.d[i], &in.lo, &in.hi));
        // The mask wraps 1023 + 1 back to 0 without a division. It works only for a power of two
        // and must match the 1024 entries made in GetInputs.
        i = (i + 1) & 1023;
    }
}
BENCHMARK(RayBox<HX3DRay3IntersectCube_f64>)->Name("Ray3IntersectCube_f64/C");
BENCHMARK(RayBox<hx3d::HX3DRay3IntersectCube_f64>)->Name("Ray3IntersectCube_f64/inline");

template <int32_t (*F)(const _ZK_VEC3D_F64*, const _ZK_VEC3D_F64*, const _ZK_VEC3D_F64*,
                       const _ZK_VEC3D_F64*, const _ZK_VEC3D_F64*)>
void BoxTriangle(benchmark::State& state) {
    const Inputs& in = GetInputs();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(F(&in.lo, &in.hi, &in.a[i], &in.b[i], &in.c[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BoxTriangle<HX3DCubeIntersectTriangle_f64>)->Name("CubeIntersectTriangle_f64/C");
BENCHMARK(BoxTriangle<hx3d::HX3DCubeIntersectTriangle_f64>)
    ->Name("CubeIntersectTriangle_f64/inline");
BENCHMARK(BoxTriangle<HX3DCubeIntersectTriangle_ByLines_f64>)
    ->Name("CubeIntersectTriangle_ByLines_f64/C");

// The signature equals that of BoxTriangle but the arguments mean something else, so a box routine
// passed here would still compile.
template <int32_t (*F)(const _ZK_VEC3D_F64*, const _ZK_VEC3D_F64*, const _ZK_VEC3D_F64*,
                       const _ZK_VEC3D_F64*, const _ZK_VEC3D_F64*)>
void RayTriangle(benchmark::State& state) {
    const Inputs& in = GetInputs();
    size_t i = 0;
    for (auto _ : state) {
        // The directions aim at the box and not at these triangles, so a hit is not assured.
        benchmark::DoNotOptimize(F(&in.p[i], &in.d[i], &in.a[i], &in.b[i], &in.c[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(RayTriangle<HX3DRay3IntersectTrianglePD_f64>)->Name("Ray3IntersectTrianglePD_f64/C");
BENCHMARK(RayTriangle<hx3d::HX3DRay3IntersectTrianglePD_f64>)
    ->Name("Ray3IntersectTrianglePD_f64/inline");

template <_ZK_VEC3D_F64* (*F)(_ZK_VEC3D_F64*, const _ZK_VEC3D_F64*, const _ZK_MAT4X4_F64*)>
void TransformCoord(benchmark::State& state) {
    const Inputs& in = GetInputs();
    size_t i = 0;
    _ZK_VEC3D_F64 out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(F(&out, &in.p[i], &in.m));
        // DoNotOptimize sees just the returned pointer; the clobber makes the compiler treat the
        // result in out as read, so its writes are kept.
        benchmark::ClobberMemory();
        i = (i + 1) & 1023;
    }
}
BENCHMARK(TransformCoord<HX3DVec3TransformCoord4x4_f64>)->Name("Vec3TransformCoord4x4_f64/C");
BENCHMARK(TransformCoord<hx3d::HX3DVec3TransformCoord4x4_f64>)
    ->Name("Vec3TransformCoord4x4_f64/inline");

template <_ZK_MAT4X4_F64* (*F)(_ZK_MAT4X4_F64*, double*, const _ZK_MAT4X4_F64*)>
void Inverse(benchmark::State& state) {
    const Inputs& in = GetInputs();
    _ZK_MAT4X4_F64 out;
    double det;
    for (auto _ : state) {
        // The same matrix is inverted in each pass, so no index is needed.
        benchmark::DoNotOptimize(F(&out, &det, &in.m));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Inverse<HX3DMatrix4x4Inverse_f64>)->Name("Matrix4x4Inverse_f64/C");
BENCHMARK(Inverse<hx3d::HX3DMatrix4x4Inverse_f64>)->Name("Matrix4x4Inverse_f64/inline");

} // namespace

BENCHMARK_MAIN();
