// Test helper: seeded meshes and rays for the collision space's tests,
// benchmark and command-line tool. Deterministic on every platform: a fixed
// 64-bit generator and explicit mappings to floating point.
#ifndef TORVANE_RENDER_ZK_CSPACE_TESTUTIL_H
#define TORVANE_RENDER_ZK_CSPACE_TESTUTIL_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/zk_types.h"
#include "render/zk_mesh.h"

namespace torvane::render::test {

// splitmix64: small, fast, and the same sequence everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t Next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Range(double a, double b) { return a + (b - a) * Unit(); }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Unit() * n); }

private:
    uint64_t s_;
};

// A triangle mesh as plain arrays, viewable as a _ZK_MESH_RAW_F32.
struct Mesh {
    std::vector<_ZK_VEC3D_F32> pos;
    std::vector<_ZK_LFACE> faces;

    _ZK_MESH_RAW_F32 Raw() const {
        return _ZK_MESH_RAW_F32{pos.data(), faces.data(), static_cast<uint32_t>(pos.size()),
                                static_cast<uint32_t>(faces.size())};
    }
    int32_t Add(double x, double y, double z) {
        pos.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
        return static_cast<int32_t>(pos.size() - 1);
    }
    void Tri(int32_t a, int32_t b, int32_t c) { faces.push_back({a, b, c}); }
};

// n independent triangles: centres uniform in [lo, hi]^3, corners within
// size of their centre.
inline Mesh RandomSoup(Rng& rng, uint32_t n, double lo, double hi, double size) {
    Mesh m;
    for (uint32_t i = 0; i < n; ++i) {
        const double c[3] = {rng.Range(lo, hi), rng.Range(lo, hi), rng.Range(lo, hi)};
        int32_t v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = m.Add(c[0] + rng.Range(-size, size), c[1] + rng.Range(-size, size),
                         c[2] + rng.Range(-size, size));
        m.Tri(v[0], v[1], v[2]);
    }
    return m;
}

// A closed, bumpy sphere of about `triangles` faces and radius about 1
// around (cx, cy, cz): the six faces of a cube, each an n x n grid of two
// triangles per cell, pushed out to the sphere. Its triangles are of even
// size (no poles), like those of a scanned object.
inline Mesh BumpySphere(uint32_t triangles, double cx = 0, double cy = 0, double cz = 0) {
    const int n = std::max(1, static_cast<int>(std::lround(std::sqrt(triangles / 12.0))));
    Mesh m;
    const double pi = 3.14159265358979323846;
    for (int face = 0; face < 6; ++face) {
        const int axis = face % 3;
        const double sign = face < 3 ? 1 : -1;
        const int32_t base = static_cast<int32_t>(m.pos.size());
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                // A point of the cube face, then on the sphere through the
                // equal-angle map that keeps the cells even.
                const double a = std::tan((2.0 * i / n - 1) * pi / 4);
                const double b = std::tan((2.0 * j / n - 1) * pi / 4);
                double p[3];
                p[axis] = sign;
                p[(axis + 1) % 3] = sign * a;
                p[(axis + 2) % 3] = b;
                const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                const double th = std::acos(p[2] / len), ph = std::atan2(p[1], p[0]);
                const double bump = 1 + 0.08 * std::sin(7 * th) * std::cos(5 * ph) +
                                    0.03 * std::sin(23 * th + 3 * ph);
                m.Add(cx + bump * p[0] / len, cy + bump * p[1] / len, cz + bump * p[2] / len);
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int32_t k = base + j * (n + 1) + i;
                m.Tri(k, k + 1, k + n + 2);
                m.Tri(k, k + n + 2, k + n + 1);
            }
    }
    return m;
}

// A ray: start and direction.
struct Ray {
    double o[3];
    double d[3];
};

// Rays from random points of the box [lo, hi]^3 in random directions (unit
// length times a factor in [0.5, 2]).
inline std::vector<Ray> RandomRays(Rng& rng, size_t n, const double lo[3], const double hi[3]) {
    std::vector<Ray> rays(n);
    for (Ray& r : rays) {
        double d[3], len2;
        do {
            for (double& x : d) x = rng.Range(-1, 1);
            len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        } while (len2 < 1e-4 || len2 > 1);
        const double s = rng.Range(0.5, 2) / std::sqrt(len2);
        for (int k = 0; k < 3; ++k) {
            r.o[k] = rng.Range(lo[k], hi[k]);
            r.d[k] = d[k] * s;
        }
    }
    return rays;
}

// Primary rays of a pinhole camera that frames the box [lo, hi]: a w x h
// grid of unit directions from a point in front of the box, looking at its
// centre.
inline std::vector<Ray> CameraRays(uint32_t w, uint32_t h, const double lo[3], const double hi[3]) {
    double c[3], ext = 0;
    for (int k = 0; k < 3; ++k) {
        c[k] = (lo[k] + hi[k]) / 2;
        ext = std::fmax(ext, hi[k] - lo[k]);
    }
    const double eye[3] = {c[0] + 0.9 * ext, c[1] - 1.6 * ext, c[2] + 0.7 * ext};
    double f[3] = {c[0] - eye[0], c[1] - eye[1], c[2] - eye[2]};
    auto norm = [](double* v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; ++k) v[k] /= l;
    };
    norm(f);
    double rt[3] = {f[1], -f[0], 0};
    norm(rt);
    const double up[3] = {rt[1] * f[2] - rt[2] * f[1], rt[2] * f[0] - rt[0] * f[2],
                          rt[0] * f[1] - rt[1] * f[0]};
    std::vector<Ray> rays;
    rays.reserve(static_cast<size_t>(w) * h);
    const double half = 0.45; // tangent of half the field of view
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const double sx = ((x + 0.5) / w * 2 - 1) * half * w / h;
            const double sy = (1 - (y + 0.5) / h * 2) * half;
            Ray r;
            for (int k = 0; k < 3; ++k) {
                r.o[k] = eye[k];
                r.d[k] = f[k] + sx * rt[k] + sy * up[k];
            }
            norm(r.d);
            rays.push_back(r);
        }
    return rays;
}

} // namespace torvane::render::test

#endif
