// The light record and the internal functions shared by the light modules.
// Not for use outside render/zk_light*.
#ifndef TORVANE_RENDER_ZK_LIGHT_INTERNAL_H
#define TORVANE_RENDER_ZK_LIGHT_INTERNAL_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/zk_handle.h"
#include "foundation/zk_types.h"
#include "render/zk_light.h"

// The record's members follow one another without gaps, so several doubles
// and the pattern table pointer sit at offsets that are 4 but not 8 aligned.
// Packing to 4 keeps those offsets; the compiler then reads and writes the
// members with accesses that are safe at any alignment, and every 32-bit
// member (the pattern counter among them) stays naturally aligned. Never take
// the address of a member wider than 4 bytes; copy it with std::memcpy from
// the record's bytes instead.
#pragma pack(push, 4)
struct ZK_LIGHT_RECORD {
    uint32_t Type;
    uint32_t ShadowEn;
    _ZK_VEC4D_F32 Color;
    uint32_t DecayType;
    double DecayRadius;
    uint32_t NearAttenEn;
    double NearAttenStart;
    double NearAttenEnd;
    uint32_t FarAttenEn;
    double FarAttenStart;
    double FarAttenEnd;
    _ZK_MAT4X4_F64 SpotTransMatrix;
    double HotspotCos;
    double FalloffCos;
    double** Patterns; // NumPatterns pointers, each to NumPoints x 5 doubles
    uint32_t NumPatterns;
    uint32_t NumPoints;
    uint32_t RandomPatternIndex; // atomic: see PatternCounter
    uint32_t Key;
};
#pragma pack(pop)

static_assert(offsetof(ZK_LIGHT_RECORD, Color) == 8);
static_assert(offsetof(ZK_LIGHT_RECORD, DecayRadius) == 28);
static_assert(offsetof(ZK_LIGHT_RECORD, NearAttenStart) == 40);
static_assert(offsetof(ZK_LIGHT_RECORD, FarAttenStart) == 60);
static_assert(offsetof(ZK_LIGHT_RECORD, SpotTransMatrix) == 76);
static_assert(offsetof(ZK_LIGHT_RECORD, HotspotCos) == 204);
static_assert(offsetof(ZK_LIGHT_RECORD, Patterns) == 220);
static_assert(offsetof(ZK_LIGHT_RECORD, RandomPatternIndex) == 236);
static_assert(offsetof(ZK_LIGHT_RECORD, Key) == (ZK_KEY_LIGHT & 0xFFFFu));

namespace zk_light {

// The light behind a handle, or null when the handle is invalid.
inline ZK_LIGHT_RECORD* RecordOf(HZK_LIGHT h) {
    if (ZK_IsInvalidHandle_(h, ZK_KEY_LIGHT)) return nullptr;
    return static_cast<ZK_LIGHT_RECORD*>(ZK_GetResource_(h));
}

// The handle of a record: its key's address.
inline HZK_LIGHT HandleOf(ZK_LIGHT_RECORD* r) {
    return reinterpret_cast<HZK_LIGHT>(&r->Key);
}

// The spot matrix sits at a 4-aligned offset: copied bytewise, never bound
// to a reference.
inline void GetSpotMatrix(const ZK_LIGHT_RECORD& r, _ZK_MAT4X4_F64* out) {
    std::memcpy(out, reinterpret_cast<const char*>(&r) + offsetof(ZK_LIGHT_RECORD, SpotTransMatrix),
                sizeof(*out));
}
inline void SetSpotMatrix(ZK_LIGHT_RECORD& r, const _ZK_MAT4X4_F64& m) {
    std::memcpy(reinterpret_cast<char*>(&r) + offsetof(ZK_LIGHT_RECORD, SpotTransMatrix), &m,
                sizeof(m));
}

// The pattern counter, shared by all threads of a render.
inline std::atomic_ref<uint32_t> PatternCounter(ZK_LIGHT_RECORD& r) {
    static_assert(std::atomic_ref<uint32_t>::required_alignment <= 4);
    return std::atomic_ref<uint32_t>(r.RandomPatternIndex);
}

// The points of pattern p (p < NumPatterns).
inline double* PatternPoints(const ZK_LIGHT_RECORD& r, uint32_t p) {
    double** table = r.Patterns;
    return table[p];
}

// Relaxation passes over a working copy of n points held as separate x, y
// and z arrays; see ZK_Light__RelaxPointsOnSphere for one pass.
class TSphereRelaxer {
public:
    TSphereRelaxer() = default;
    TSphereRelaxer(const TSphereRelaxer&) = delete;
    TSphereRelaxer& operator=(const TSphereRelaxer&) = delete;
    ~TSphereRelaxer() { Free(); }

    // Copies x, y, z of n 5-double points in. 0; -4 allocation failed.
    int32_t Load(const double* points, uint32_t n);
    // One pass on the cap z >= capCos.
    void Pass(double capCos);
    // Writes x, y, z back into the n points.
    void Store(double* points) const;

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    void Free();
    // Sorts the points into a grid of cells at least `reach` wide; false when
    // the grid would not help (or its memory is missing).
    bool PrepareGrid(double reach);
    uint32_t CellOf(double px, double py, double pz) const;
    // Moves point k to the cell of its current position.
    void MovePoint(uint32_t k);
    // Marks the points of the 27 cells around point j's cell and gives the
    // range of mark words in use; returns their count, or limit + 1 (with no
    // marks left) when there are more than limit.
    uint32_t MarkNeighbours(uint32_t j, uint32_t limit, uint32_t* firstWord,
                            uint32_t* lastWord) const;

    double* X = nullptr;
    double* Y = nullptr;
    double* Z = nullptr;
    uint32_t N = 0;
    // The points near the one being moved, in ascending order (N values).
    uint32_t* Near = nullptr;
    // Grid: per point next, prev and cell (3 N values), one mark bit per
    // point, and per cell the first point (kNone when empty).
    uint32_t* Links = nullptr;
    uint64_t* Marks = nullptr;
    uint32_t* Heads = nullptr;
    uint32_t HeadCapacity = 0;
    uint32_t Side = 0;  // cells per axis, padding not counted
    double Scale = 0.0; // cells per unit of coordinate
    int32_t Around[27] = {};
};

} // namespace zk_light

// Whether numPatterns x numPoints points (counts of 1 or more, each below
// 2^32) stay within ZK_LIGHT_MAX_POINT_BYTES. The point count fits 64 bits;
// its byte count need not, so the count is compared with the budget's.
inline bool ZK_Light__PointBytesFit(uint64_t numPatterns, uint64_t numPoints) {
    return numPatterns * numPoints <= ZK_LIGHT_MAX_POINT_BYTES / ZK_LIGHT_POINT_STRIDE;
}

// Allocates a record with the defaults of ZK_Light__SetDefault and
// numPatterns x numPoints zeroed points (0 counts as 1) in one block. *out is
// the new record. 0; -5 beyond ZK_LIGHT_MAX_POINT_BYTES; -4 allocation failed
// (nothing stays allocated).
int32_t ZK_Light__CreateCoustomLightRes(ZK_LIGHT_RECORD** out, uint32_t numPatterns,
                                        uint32_t numPoints);

// The default fields, with Type 1; Patterns, NumPatterns and NumPoints are
// left alone.
void ZK_Light__SetDefault(ZK_LIGHT_RECORD* record);

// Restores 0 <= NearAttenStart <= NearAttenEnd <= FarAttenStart <=
// FarAttenEnd after one distance changed. upward: raise each later distance
// below the one before it to that one (NearAttenStart first raised to 0).
// Otherwise push down from the far end: each earlier distance above the one
// after it takes max(0, that one) rounded to float32; a negative
// NearAttenStart becomes 0.
void ZK_Light__RefreshAtten(ZK_LIGHT_RECORD* record, int upward);

// One relaxation pass over n unit vectors (x, y, z at the start of each
// 5-double point) on the cap z >= capCos (-1 is the whole sphere). 0; -1 null
// points; -4 when the working copy cannot be allocated (the points are
// unchanged).
int32_t ZK_Light__RelaxPointsOnSphere(double* points, uint32_t n, double capCos);

// Fills dst with the n points of src rotated as directions by one random
// rotation; points are `stride` bytes apart in both.
void ZK_Light__CopyRandomRot(void* dst, const void* src, uint32_t n, uint32_t stride);

#endif
