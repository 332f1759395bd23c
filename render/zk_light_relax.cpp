// Relaxation of unit vectors on a spherical cap: pairwise repulsion in
// Gauss-Seidel order (each moved point is seen by the points after it), then
// a stretch of the polar angles that puts the lowest point on the cap's rim.
//
// The repulsion between points j and k is d * w with d = p_j - p_k, l = |d|
// and w = max(0, 2 (c - 0.9 l)) * 0.35 / l, so only pairs closer than c / 0.9
// interact: a few neighbours per point once the points are spread. The inner
// loop therefore first compares squared distances against a bound slightly
// above (c / 0.9)^2, over coordinates held in separate arrays, and evaluates
// the repulsion only for the pairs within it. A skipped pair would have
// added d * 0 to the sum, which never changes it, so the result is the same
// as evaluating every pair. The pairs within the bound are found through a
// grid of cells at least the bound wide, kept up to date as points move, and
// visited in ascending point order, so the sums are formed in the same order
// as a full scan.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/zk_core.h"
#include "foundation/zk_irand.h"
#include "render/zk_light_internal.h"

namespace zk_light {

int32_t TSphereRelaxer::Load(const double* points, uint32_t n) {
    Free();
    if (n == 0) return ZK_LIGHT_OK;
    X = static_cast<double*>(ZK_MAlloc(size_t{n} * 3 * sizeof(double)));
    Near = static_cast<uint32_t*>(ZK_MAlloc(size_t{n} * sizeof(uint32_t)));
    if (!X || !Near) {
        Free();
        return ZK_LIGHT_E_ALLOC;
    }
    Y = X + n;
    Z = Y + n;
    N = n;
    for (uint32_t i = 0; i < n; ++i) {
        const double* p = points + size_t{i} * ZK_LIGHT_POINT_DOUBLES;
        X[i] = p[0];
        Y[i] = p[1];
        Z[i] = p[2];
    }
    return ZK_LIGHT_OK;
}

void TSphereRelaxer::Store(double* points) const {
    for (uint32_t i = 0; i < N; ++i) {
        double* p = points + size_t{i} * ZK_LIGHT_POINT_DOUBLES;
        p[0] = X[i];
        p[1] = Y[i];
        p[2] = Z[i];
    }
}

void TSphereRelaxer::Free() {
    ZK_MFree(X);
    ZK_MFree(Near);
    ZK_MFree(Links);
    ZK_MFree(Marks);
    ZK_MFree(Heads);
    X = Y = Z = nullptr;
    Links = Heads = nullptr;
    Marks = nullptr;
    Near = nullptr;
    N = 0;
    HeadCapacity = 0;
}

namespace {

// Draws of ZK_iRand16_0i_a2b_f64(-1, 1) made locally: the same values from the
// same shared seed, which is read once and written back when done, instead
// of an atomic update per draw.
class TSignedDraws {
public:
    TSignedDraws() : Seed(ZK_iRand16_0i_a2b_f64____GetSeed()) {}
    ~TSignedDraws() { ZK_iRand16_0i_a2b_f64____SetSeed(Seed); }
    double Next() { return ZK_iRand16_1i_a2b_f64(++Seed, -1.0, 1.0); }

private:
    uint16_t Seed;
};

// Cells per axis of the neighbour grid: at most this many (the grid then
// costs more to clear than it saves), and at least 3 to be worth using.
constexpr uint32_t kMaxGridSide = 40;
constexpr uint32_t kMinGridSide = 3;

// The grid cell of a coordinate in [-1, 1]; values outside (or NaN) go to the
// nearest edge cell, which keeps neighbours within one cell of each other.
uint32_t GridIndex(double v, double scale, uint32_t side) {
    const double f = (v + 1.0) * scale;
    if (!(f > 0.0)) return 0;
    if (f >= side - 1) return side - 1;
    return static_cast<uint32_t>(f);
}

} // namespace

bool TSphereRelaxer::PrepareGrid(double reach) {
    // Cells at least `reach` wide (with a margin for rounding), so every pair
    // within reach lies in the same or adjacent cells on each axis.
    const double want = 2.0 / (reach * (1.0 + 1e-6));
    if (!(want >= kMinGridSide)) return false;
    Side = want >= kMaxGridSide ? kMaxGridSide : static_cast<uint32_t>(want);
    Scale = Side / 2.0;
    // One empty cell of padding on every side: the 27 cells around any cell
    // then exist, at fixed index offsets.
    const uint32_t padded = Side + 2;
    const uint32_t cells = padded * padded * padded;
    uint32_t o = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                Around[o++] =
                    (dz * static_cast<int32_t>(padded) + dy) * static_cast<int32_t>(padded) + dx;
    if (!Links || !Marks) {
        // next, prev and cell per point, and one mark bit per point.
        ZK_MFree(Links);
        ZK_MFree(Marks);
        Links = static_cast<uint32_t*>(ZK_MAlloc(size_t{N} * 3 * sizeof(uint32_t)));
        Marks = static_cast<uint64_t*>(ZK_CAlloc((size_t{N} + 63) / 64, sizeof(uint64_t)));
        if (!Links || !Marks) return false;
    }
    if (HeadCapacity < cells) {
        ZK_MFree(Heads);
        Heads = static_cast<uint32_t*>(ZK_MAlloc(size_t{cells} * sizeof(uint32_t)));
        HeadCapacity = Heads ? cells : 0;
        if (!Heads) return false;
    }
    uint32_t* next = Links;
    uint32_t* prev = Links + N;
    uint32_t* cellOf = Links + 2 * size_t{N};
    for (uint32_t i = 0; i < cells; ++i) Heads[i] = kNone;
    for (uint32_t k = 0; k < N; ++k) {
        const uint32_t cell = CellOf(X[k], Y[k], Z[k]);
        cellOf[k] = cell;
        prev[k] = kNone;
        next[k] = Heads[cell];
        if (next[k] != kNone) prev[next[k]] = k;
        Heads[cell] = k;
    }
    return true;
}

uint32_t TSphereRelaxer::CellOf(double px, double py, double pz) const {
    const uint32_t ix = GridIndex(px, Scale, Side) + 1;
    const uint32_t iy = GridIndex(py, Scale, Side) + 1;
    const uint32_t iz = GridIndex(pz, Scale, Side) + 1;
    const uint32_t padded = Side + 2;
    return (iz * padded + iy) * padded + ix;
}

void TSphereRelaxer::MovePoint(uint32_t k) {
    uint32_t* next = Links;
    uint32_t* prev = Links + N;
    uint32_t* cellOf = Links + 2 * size_t{N};
    const uint32_t cell = CellOf(X[k], Y[k], Z[k]);
    if (cell == cellOf[k]) return;
    if (prev[k] != kNone) {
        next[prev[k]] = next[k];
    } else {
        Heads[cellOf[k]] = next[k];
    }
    if (next[k] != kNone) prev[next[k]] = prev[k];
    cellOf[k] = cell;
    prev[k] = kNone;
    next[k] = Heads[cell];
    if (next[k] != kNone) prev[next[k]] = k;
    Heads[cell] = k;
}

uint32_t TSphereRelaxer::MarkNeighbours(uint32_t j, uint32_t limit, uint32_t* firstWord,
                                        uint32_t* lastWord) const {
    const uint32_t* next = Links;
    const uint32_t* cellOf = Links + 2 * size_t{N};
    const uint32_t cell = cellOf[j];
    uint32_t count = 0, lo = N, hi = 0;
    for (int32_t offset : Around) {
        for (uint32_t k = Heads[cell + offset]; k != kNone; k = next[k]) {
            Marks[k / 64] |= uint64_t{1} << (k % 64);
            lo = k < lo ? k : lo;
            hi = k > hi ? k : hi;
            ++count;
        }
    }
    *firstWord = lo / 64;
    *lastWord = hi / 64;
    if (count > limit) {
        for (uint32_t w = lo / 64; w <= hi / 64; ++w) Marks[w] = 0;
        return limit + 1;
    }
    return count;
}

void TSphereRelaxer::Pass(double capCos) {
    if (N == 0) return;
    const uint32_t n = N;
    double* const x = X;
    double* const y = Y;
    double* const z = Z;

    // Spacing: twice the radius of a disk of 1/n of the cap's area.
    const double c = 2.0 * std::sqrt(2.0 * (1.0 - capCos) / n);
    // Pairs at squared distances above this bound have w = 0 exactly: there
    // sqrt(l2) >= (c / 0.9) (1 + 5e-10), so c - 0.9 l < 0 despite rounding.
    const double reach = c / 0.9;
    const double bound = reach * reach * (1.0 + 1e-9);
    const bool grid = PrepareGrid(std::sqrt(bound));
    // A neighbourhood larger than this is scanned in full instead (the first
    // passes, while many points still crowd together).
    const uint32_t listLimit = n / 4;

    uint32_t* const near = Near;
    TSignedDraws draws;
    for (uint32_t j = 0; j < n; ++j) {
        const double px = x[j], py = y[j], pz = z[j];
        // First the points within the bound, in ascending order: a
        // branch-free filter, since whether a candidate is near is a coin
        // toss to the branch predictor.
        uint32_t nearCount = 0;
        auto filter = [&](uint32_t k) __attribute__((always_inline)) {
            const double dx = px - x[k], dy = py - y[k], dz = pz - z[k];
            const double l2 = dx * dx + dy * dy + dz * dz;
            near[nearCount] = k;
            nearCount += static_cast<uint32_t>(!(l2 > bound)) & static_cast<uint32_t>(k != j);
        };
        uint32_t firstWord = 0, lastWord = 0;
        const uint32_t count =
            grid ? MarkNeighbours(j, listLimit, &firstWord, &lastWord) : listLimit + 1;
        if (count <= listLimit) {
            // The marked points in ascending order, clearing the marks.
            for (uint32_t w = firstWord; w <= lastWord; ++w) {
                uint64_t bits = Marks[w];
                Marks[w] = 0;
                while (bits) {
                    filter(w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits)));
                    bits &= bits - 1;
                }
            }
        } else {
            for (uint32_t k = 0; k < n; ++k) filter(k);
        }

        // Then their repulsion, summed in that order.
        double sx = 0.0, sy = 0.0, sz = 0.0;
        for (uint32_t i = 0; i < nearCount; ++i) {
            const uint32_t k = near[i];
            double dx = px - x[k], dy = py - y[k], dz = pz - z[k];
            double l2 = dx * dx + dy * dy + dz * dz;
            if (dx == 0.0 && dy == 0.0 && dz == 0.0) {
                // Coincident points: push apart in a random direction.
                dx = draws.Next();
                dy = draws.Next();
                dz = draws.Next();
                l2 = dx * dx + dy * dy + dz * dz;
            }
            // A difference too small to square, or a replacement that is
            // itself zero, has no length to divide by: the pair is left out
            // rather than turning the point into NaN.
            if (l2 == 0.0) continue;
            const double l = std::sqrt(l2);
            const double f = 2.0 * (c - 0.9 * l);
            const double w = (f > 0.0 ? f : 0.0) * 0.35 / l;
            sx += dx * w;
            sy += dy * w;
            sz += dz * w;
        }
        const double qx = px + sx, qy = py + sy, qz = pz + sz;
        const double inv = 1.0 / (std::sqrt(qx * qx + qy * qy + qz * qz) + 1e-150);
        x[j] = qx * inv;
        y[j] = qy * inv;
        z[j] = qz * inv;
        if (grid) MovePoint(j);
    }

    // Fit to the cap: stretch the polar angles so that the lowest point lands
    // on the rim.
    double e = 1.0;
    for (uint32_t i = 0; i < n; ++i) e = z[i] < e ? z[i] : e;
    e = e < -1.0 ? -1.0 : e;
    const double m = std::acos(capCos) / (std::acos(e) + 1e-100);
    for (uint32_t i = 0; i < n; ++i) {
        const double zc = z[i] < -1.0 ? -1.0 : (z[i] > 1.0 ? 1.0 : z[i]);
        const double nz = std::cos(m * std::acos(zc));
        const double len = std::sqrt(std::fabs(1.0 - nz * nz));
        const double s = len / (std::sqrt(x[i] * x[i] + y[i] * y[i]) + 1e-150);
        x[i] *= s;
        y[i] *= s;
        z[i] = nz;
    }
}

} // namespace zk_light

int32_t ZK_Light__RelaxPointsOnSphere(double* points, uint32_t n, double capCos) {
    if (!points) return ZK_LIGHT_E_HANDLE;
    zk_light::TSphereRelaxer relaxer;
    const int32_t rc = relaxer.Load(points, n);
    if (rc != ZK_LIGHT_OK) return rc;
    relaxer.Pass(capCos);
    relaxer.Store(points);
    return ZK_LIGHT_OK;
}
