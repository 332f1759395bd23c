// Light records: allocation and defaults, release, getters and setters, the
// attenuation order and the pattern counter.
#include "render/zk_light.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/zk_core.h"
#include "foundation/zk_handle.h"
#include "foundation/zk_irand.h"
#include "render/zk_light_internal.h"

using zk_light::RecordOf;

namespace {

// A getter: the member read by `get`, or `invalid` for an invalid handle.
template <class T, class Get>
T Read(HZK_LIGHT h, T invalid, Get get) {
    // T is deduced from `invalid`, so the literal a getter passes also sets the type it returns:
    // 0u reads a 32-bit field, 0.0 a double.
    const ZK_LIGHT_RECORD* r = RecordOf(h);
    return r ? get(*r) : invalid;
}

// A setter: applies `set` to a valid record. 0; -1.
template <class Set>
int32_t Write(HZK_LIGHT h, Set set) {
    // `set` returns nothing and so cannot report a failure. A setter that takes a pointer has to
    // test it before it calls Write.
    ZK_LIGHT_RECORD* r = RecordOf(h);
    if (!r) return ZK_LIGHT_E_HANDLE;
    set(*r);
    return ZK_LIGHT_OK;
}

// A distance as stored: negative (and NaN) distances become 0.
double NonNegative(double d) {
    // The test is written as d > 0.0 because a comparison with NaN is false, which sends NaN to
    // the 0.0 branch.
    return d > 0.0 ? d : 0.0;
}

// max(0, v) rounded to float32, the value a downward push stores. Where the
// nearest float lies above v it takes the float below, so that the pushed
// distance never overtakes the one it was pushed down to.
double PushedDown(double v) {
    // For example, 0.1 has the nearest float 0.10000000149, which lies above it, so the step
    // towards zero gives 0.09999999404. A value a float holds exactly, such as 50.0, comes back
    // unchanged.
    const double limit = NonNegative(v);
    float rounded = static_cast<float>(limit);
    if (static_cast<double>(rounded) > limit) rounded = std::nextafter(rounded, 0.0f);
    return static_cast<double>(rounded);
}

} // namespace

// Builds a record from two allocations: the record itself, and one block with the table of pattern
// pointers followed by the points of all patterns. *out stays null unless everything succeeded.
int32_t ZK_Light__CreateCoustomLightRes(ZK_LIGHT_RECORD** out, uint32_t numPatterns,
                                        uint32_t numPoints) {
    *out = nullptr;
    if (numPatterns == 0) numPatterns = 1;
    if (numPoints == 0) numPoints = 1;
    // Has to come before the products below: two 32-bit counts times the 40-byte stride can exceed
    // 64 bits, and a wrapped size would allocate too little.
    if (!ZK_Light__PointBytesFit(numPatterns, numPoints)) return ZK_LIGHT_E_TOO_LARGE;
    const uint64_t pointBytes = uint64_t{numPatterns} * numPoints * ZK_LIGHT_POINT_STRIDE;
    const uint64_t tableBytes = uint64_t{numPatterns} * sizeof(double*);

    auto* r = static_cast<ZK_LIGHT_RECORD*>(ZK_MAlloc(sizeof(ZK_LIGHT_RECORD)));
    if (!r) return ZK_LIGHT_E_ALLOC;
    // No line here writes the points, so their promised zero values come from this allocation.
    auto* block = static_cast<char*>(ZK_CAlloc(1, static_cast<size_t>(tableBytes + pointBytes)));
    if (!block) {
        // The record is not yet reachable by the caller, so it has to be freed here or it would
        // leak.
        ZK_MFree(r);
        return ZK_LIGHT_E_ALLOC;
    }
    ZK_ZeroResource_(r, ZK_KEY_LIGHT);
    auto** table = reinterpret_cast<double**>(block);
    auto* points = reinterpret_cast<double*>(block + tableBytes);
    const size_t perPattern = size_t{numPoints} * ZK_LIGHT_POINT_DOUBLES;
    // With 3 patterns of 4 points, perPattern is 20 doubles, so the entries point at doubles 0, 20
    // and 40 of the point area.
    for (uint32_t p = 0; p < numPatterns; ++p) table[p] = points + p * perPattern;
    r->Patterns = table;
    r->NumPatterns = numPatterns;
    r->NumPoints = numPoints;
    ZK_Light__SetDefault(r);
    *out = r;
    return ZK_LIGHT_OK;
}

// Leaves Patterns, NumPatterns and NumPoints alone, so it does not disturb the point storage. The
// values have to satisfy the rules the setters keep: the four distances ascend (0, 50, 100, 700)
// and the falloff cosine does not exceed the hotspot cosine.
void ZK_Light__SetDefault(ZK_LIGHT_RECORD* r) {
    r->Type = ZK_LIGHT_TYPE_POSITIONS;
    r->ShadowEn = 1;
    r->Color = {1.0f, 1.0f, 1.0f, 1.0f};
    r->DecayType = 0;
    r->DecayRadius = 50.0;
    r->NearAttenEn = 0;
    r->NearAttenStart = 0.0;
    r->NearAttenEnd = 50.0;
    r->FarAttenEn = 0;
    r->FarAttenStart = 100.0;
    r->FarAttenEnd = 700.0;
    _ZK_MAT4X4_F64 identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0;
    zk_light::SetSpotMatrix(*r, identity);
    // The cosines are of half angles: 45 degrees here and 60 below, so the full cones are 90 and
    // 120 degrees.
    r->HotspotCos = 0.7071067811865476;
    r->FalloffCos = 0.5;
    zk_light::PatternCounter(*r).store(0, std::memory_order_relaxed);
}

// Restores the ascending order of the four distances in one sweep, each step comparing with the
// neighbour just settled. The caller picks the direction so that the distance it has just stored
// survives and the others give way. Upward, a NearAttenStart of 200 on a default light gives 200,
// 200, 200, 700.
void ZK_Light__RefreshAtten(ZK_LIGHT_RECORD* r, int upward) {
    if (upward) {
        if (r->NearAttenStart < 0.0) r->NearAttenStart = 0.0;
        if (r->NearAttenEnd < r->NearAttenStart) r->NearAttenEnd = r->NearAttenStart;
        if (r->FarAttenStart < r->NearAttenEnd) r->FarAttenStart = r->NearAttenEnd;
        if (r->FarAttenEnd < r->FarAttenStart) r->FarAttenEnd = r->FarAttenStart;
        return;
    }
    // Runs from the far end back to the start, since each limit must be final before the next
    // distance is held to it. A FarAttenEnd of 80 on a default light pulls FarAttenStart from 100
    // to 80 and leaves NearAttenEnd at 50.
    if (r->FarAttenStart > r->FarAttenEnd) r->FarAttenStart = PushedDown(r->FarAttenEnd);
    if (r->NearAttenEnd > r->FarAttenStart) r->NearAttenEnd = PushedDown(r->FarAttenStart);
    if (r->NearAttenStart > r->NearAttenEnd) r->NearAttenStart = PushedDown(r->NearAttenEnd);
    if (r->NearAttenStart < 0.0) r->NearAttenStart = 0.0;
}

extern "C" {

// Returns string literals, which the caller must not free. The codes skip -2, so that value gives
// "unknown".
const char* ZK_Light_StatusString(int32_t status) {
    switch (status) {
    case ZK_LIGHT_OK: return "ZK_LIGHT_OK";
    case ZK_LIGHT_E_HANDLE: return "ZK_LIGHT_E_HANDLE";
    case ZK_LIGHT_E_RANGE: return "ZK_LIGHT_E_RANGE";
    case ZK_LIGHT_E_ALLOC: return "ZK_LIGHT_E_ALLOC";
    case ZK_LIGHT_E_TOO_LARGE: return "ZK_LIGHT_E_TOO_LARGE";
    default: return "unknown";
    }
}

int32_t ZK_Light_CreateCoustomLight(HZK_LIGHT* out, uint32_t numPatterns, uint32_t numPoints) {
    if (!out) return ZK_LIGHT_E_HANDLE;
    *out = nullptr;
    ZK_LIGHT_RECORD* r = nullptr;
    const int32_t rc = ZK_Light__CreateCoustomLightRes(&r, numPatterns, numPoints);
    if (rc != ZK_LIGHT_OK) return rc;
    ZK_iRand_Initialize(); // the pattern counter steps with the 16-bit hash
    *out = zk_light::HandleOf(r);
    return ZK_LIGHT_OK;
}

// The table sits at the start of the block that also holds the points, so freeing Patterns frees
// both. Pointers obtained from ZK_Light_GetPatternPoints dangle afterwards, so no reader may still
// be using the light.
int32_t ZK_Light_Release(HZK_LIGHT h) {
    ZK_LIGHT_RECORD* r = RecordOf(h);
    if (!r) return ZK_LIGHT_E_HANDLE;
    r->Key = 0;
    ZK_MFree(r->Patterns);
    r->Patterns = nullptr;
    r->NumPatterns = 0;
    r->NumPoints = 0;
    ZK_MFree(r);
    return ZK_LIGHT_OK;
}

int32_t ZK_Light_IsValidHandle(HZK_LIGHT h) {
    return RecordOf(h) ? 1 : 0;
}

// Zero is a real type (directions), so an invalid handle needs a value of its own.
uint32_t ZK_Light_GetType(HZK_LIGHT h) {
    return Read(h, ZK_LIGHT_INVALID_TYPE, [](const ZK_LIGHT_RECORD& r) { return r.Type; });
}
// Zero is also what a light with shadows off returns; ZK_Light_IsValidHandle tells the two apart.
// The same holds for the other getters that fall back to zero on a field that may be zero.
uint32_t ZK_Light_GetShadowEn(HZK_LIGHT h) {
    return Read(h, 0u, [](const ZK_LIGHT_RECORD& r) { return r.ShadowEn; });
}
uint32_t ZK_Light_GetDecayType(HZK_LIGHT h) {
    return Read(h, ZK_LIGHT_INVALID_TYPE, [](const ZK_LIGHT_RECORD& r) { return r.DecayType; });
}
double ZK_Light_GetDecayRadius(HZK_LIGHT h) {
    return Read(h, 0.0, [](const ZK_LIGHT_RECORD& r) { return r.DecayRadius; });
}
uint32_t ZK_Light_GetNearAttenEn(HZK_LIGHT h) {
    return Read(h, 0u, [](const ZK_LIGHT_RECORD& r) { return r.NearAttenEn; });
}
double ZK_Light_GetNearAttenStart(HZK_LIGHT h) {
    return Read(h, 0.0, [](const ZK_LIGHT_RECORD& r) { return r.NearAttenStart; });
}
double ZK_Light_GetNearAttenEnd(HZK_LIGHT h) {
    return Read(h, 0.0, [](const ZK_LIGHT_RECORD& r) { return r.NearAttenEnd; });
}
uint32_t ZK_Light_GetFarAttenEn(HZK_LIGHT h) {
    return Read(h, 0u, [](const ZK_LIGHT_RECORD& r) { return r.FarAttenEn; });
}
double ZK_Light_GetFarAttenStart(HZK_LIGHT h) {
    return Read(h, 0.0, [](const ZK_LIGHT_RECORD& r) { return r.FarAttenStart; });
}
double ZK_Light_GetFarAttenEnd(HZK_LIGHT h) {
    return Read(h, 0.0, [](const ZK_LIGHT_RECORD& r) { return r.FarAttenEnd; });
}
uint32_t ZK_Light_GetNumPoints(HZK_LIGHT h) {
    return Read(h, 0u, [](const ZK_LIGHT_RECORD& r) { return r.NumPoints; });
}
// Creation raises a count of 0 to 1, so a live light reports at least 1.
uint32_t ZK_Light_GetNumPatterns(HZK_LIGHT h) {
    return Read(h, 0u, [](const ZK_LIGHT_RECORD& r) { return r.NumPatterns; });
}
// acos yields 0 to pi, so the result lies between 0 and 2 pi, and an angle set outside that range
// comes back as its equivalent inside it: -1 reads back as 1.
double ZK_Light_GetHotspot(HZK_LIGHT h) {
    return Read(h, 0.0, [](const ZK_LIGHT_RECORD& r) { return 2.0 * std::acos(r.HotspotCos); });
}
double ZK_Light_GetFalloff(HZK_LIGHT h) {
    return Read(h, 0.0, [](const ZK_LIGHT_RECORD& r) { return 2.0 * std::acos(r.FalloffCos); });
}

_ZK_VEC4D_F32* ZK_Light_GetColor(HZK_LIGHT h, _ZK_VEC4D_F32* out) {
    const ZK_LIGHT_RECORD* r = RecordOf(h);
    if (!r || !out) return nullptr;
    *out = r->Color;
    return out;
}

_ZK_MAT4X4_F64* ZK_Light_GetSpotTransMatrix(HZK_LIGHT h, _ZK_MAT4X4_F64* out) {
    const ZK_LIGHT_RECORD* r = RecordOf(h);
    if (!r || !out) return nullptr;
    zk_light::GetSpotMatrix(*r, out);
    return out;
}

int32_t ZK_Light_GetPointPos(HZK_LIGHT h, _ZK_VEC3D_F64* out, uint32_t pattern, uint32_t point) {
    const ZK_LIGHT_RECORD* r = RecordOf(h);
    if (!r || !out) return ZK_LIGHT_E_HANDLE;
    if (pattern >= r->NumPatterns || point >= r->NumPoints) return ZK_LIGHT_E_RANGE;
    // Point 3 starts at double 15 of its pattern; the two reserved doubles of each point are
    // stepped over.
    const double* p = zk_light::PatternPoints(*r, pattern) + size_t{point} * ZK_LIGHT_POINT_DOUBLES;
    *out = {p[0], p[1], p[2]};
    return ZK_LIGHT_OK;
}

// The buffer must have room for NumPoints x 5 doubles, which cannot be checked here: 4 points need
// 160 bytes. The reserved doubles are copied too.
int32_t ZK_Light_GetPattern(HZK_LIGHT h, double* buffer, uint32_t pattern) {
    const ZK_LIGHT_RECORD* r = RecordOf(h);
    if (!r || !buffer) return ZK_LIGHT_E_HANDLE;
    if (pattern >= r->NumPatterns) return ZK_LIGHT_E_RANGE;
    std::memcpy(buffer, zk_light::PatternPoints(*r, pattern),
                size_t{r->NumPoints} * ZK_LIGHT_POINT_STRIDE);
    return ZK_LIGHT_OK;
}

// Does not go through Write because it has a second failure to report, the pattern range. The
// buffer must not overlap the light's own points, as memcpy requires.
int32_t ZK_Light_SetPattern(HZK_LIGHT h, const double* buffer, uint32_t pattern) {
    ZK_LIGHT_RECORD* r = RecordOf(h);
    if (!r || !buffer) return ZK_LIGHT_E_HANDLE;
    if (pattern >= r->NumPatterns) return ZK_LIGHT_E_RANGE;
    std::memcpy(zk_light::PatternPoints(*r, pattern), buffer,
                size_t{r->NumPoints} * ZK_LIGHT_POINT_STRIDE);
    return ZK_LIGHT_OK;
}

// The pointer leads into the light's own block: it lasts until the release, and a later
// ZK_Light_SetPattern changes what it shows.
const double* ZK_Light_GetPatternPoints(HZK_LIGHT h, uint32_t pattern) {
    const ZK_LIGHT_RECORD* r = RecordOf(h);
    if (!r || pattern >= r->NumPatterns) return nullptr;
    return zk_light::PatternPoints(*r, pattern);
}

// The load and the store are separate steps, so two threads may read the same counter and get the
// same index. What is stored is the reduced index, and the next call hashes that.
uint32_t ZK_Light_GetNewRandomPatternIndex(HZK_LIGHT h) {
    ZK_LIGHT_RECORD* r = RecordOf(h);
    if (!r) return 0;
    std::atomic_ref<uint32_t> counter = zk_light::PatternCounter(*r);
    const uint32_t now = counter.load(std::memory_order_relaxed);
    // The cast keeps the low 16 bits, so a counter set to 65541 is hashed as 5. The fallback to 1
    // avoids a division by zero; with one pattern the result is 0.
    const uint32_t next =
        ZK_iRand16_1i_u16(static_cast<uint16_t>(now)) % (r->NumPatterns ? r->NumPatterns : 1);
    counter.store(next, std::memory_order_relaxed);
    return next;
}

// May be NumPatterns or more after ZK_Light_SetRandomPatternIndex, which stores its value
// unreduced: 9 set on a light of 4 patterns reads back as 9 until the counter is advanced.
uint32_t ZK_Light_GetRandomPatternIndex(HZK_LIGHT h) {
    ZK_LIGHT_RECORD* r = RecordOf(h);
    return r ? zk_light::PatternCounter(*r).load(std::memory_order_relaxed) : 0;
}

int32_t ZK_Light_SetRandomPatternIndex(HZK_LIGHT h, uint32_t value) {
    return Write(h, [value](ZK_LIGHT_RECORD& r) {
        zk_light::PatternCounter(r).store(value, std::memory_order_relaxed);
    });
}

// Changes only the label; the stored points are not converted between directions and positions.
int32_t ZK_Light_SetType(HZK_LIGHT h, uint32_t type) {
    return Write(h, [type](ZK_LIGHT_RECORD& r) { r.Type = type; });
}
int32_t ZK_Light_SetShadowEn(HZK_LIGHT h, uint32_t enabled) {
    return Write(h, [enabled](ZK_LIGHT_RECORD& r) { r.ShadowEn = enabled; });
}
int32_t ZK_Light_SetDecayType(HZK_LIGHT h, uint32_t decayType) {
    return Write(h, [decayType](ZK_LIGHT_RECORD& r) { r.DecayType = decayType; });
}
// Stored as given: unlike the attenuation distances, a negative radius is not raised to 0.
int32_t ZK_Light_SetDecayRadius(HZK_LIGHT h, double radius) {
    return Write(h, [radius](ZK_LIGHT_RECORD& r) { r.DecayRadius = radius; });
}
int32_t ZK_Light_SetNearAttenEn(HZK_LIGHT h, uint32_t enabled) {
    return Write(h, [enabled](ZK_LIGHT_RECORD& r) { r.NearAttenEn = enabled; });
}
int32_t ZK_Light_SetFarAttenEn(HZK_LIGHT h, uint32_t enabled) {
    return Write(h, [enabled](ZK_LIGHT_RECORD& r) { r.FarAttenEn = enabled; });
}
int32_t ZK_Light_SetColor(HZK_LIGHT h, const _ZK_VEC4D_F32* color) {
    // Tested first because the lambda dereferences the pointer.
    if (!color) return ZK_LIGHT_E_HANDLE;
    return Write(h, [color](ZK_LIGHT_RECORD& r) { r.Color = *color; });
}
int32_t ZK_Light_SetSpotTransMatrix(HZK_LIGHT h, const _ZK_MAT4X4_F64* matrix) {
    if (!matrix) return ZK_LIGHT_E_HANDLE;
    return Write(h, [matrix](ZK_LIGHT_RECORD& r) { zk_light::SetSpotMatrix(r, *matrix); });
}

// The first distance can only break the order by passing the ones after it, so the sweep is upward
// even when the value was lowered, in which case it changes nothing.
int32_t ZK_Light_SetNearAttenStart(HZK_LIGHT h, double distance) {
    return Write(h, [distance](ZK_LIGHT_RECORD& r) {
        r.NearAttenStart = NonNegative(distance);
        ZK_Light__RefreshAtten(&r, 1);
    });
}
int32_t ZK_Light_SetNearAttenEnd(HZK_LIGHT h, double distance) {
    return Write(h, [distance](ZK_LIGHT_RECORD& r) {
        const double d = NonNegative(distance);
        // Has to be taken before the new value overwrites the old. The direction matters: with a
        // start of 30, lowering the end from 50 to 20 must pull the start down to 20, whereas an
        // upward sweep would lift the end back to 30.
        const bool raised = d > r.NearAttenEnd;
        r.NearAttenEnd = d;
        ZK_Light__RefreshAtten(&r, raised);
    });
}
int32_t ZK_Light_SetFarAttenStart(HZK_LIGHT h, double distance) {
    return Write(h, [distance](ZK_LIGHT_RECORD& r) {
        const double d = NonNegative(distance);
        const bool raised = d > r.FarAttenStart;
        r.FarAttenStart = d;
        ZK_Light__RefreshAtten(&r, raised);
    });
}
// The last distance has nothing after it to push, so the sweep is downward. Set to 30 on a default
// light, it gives 0, 30, 30, 30.
int32_t ZK_Light_SetFarAttenEnd(HZK_LIGHT h, double distance) {
    return Write(h, [distance](ZK_LIGHT_RECORD& r) {
        r.FarAttenEnd = NonNegative(distance);
        ZK_Light__RefreshAtten(&r, 0);
    });
}

int32_t ZK_Light_SetHotspot(HZK_LIGHT h, double angle) {
    return Write(h, [angle](ZK_LIGHT_RECORD& r) {
        r.HotspotCos = std::cos(angle / 2.0);
        // A wider cone has a smaller cosine, so "less than" means the hotspot is the wider one. A
        // hotspot of 140 degrees on a default light stores 0.342, below the falloff's 0.5, and the
        // falloff becomes 140 degrees as well.
        if (r.HotspotCos < r.FalloffCos) r.FalloffCos = r.HotspotCos;
    });
}
int32_t ZK_Light_SetFalloff(HZK_LIGHT h, double angle) {
    return Write(h, [angle](ZK_LIGHT_RECORD& r) {
        r.FalloffCos = std::cos(angle / 2.0);
        // The mirror case moves the hotspot instead, so that the angle just set is kept: a falloff
        // of 60 degrees on a default light stores 0.866 and narrows the hotspot from 90 to 60
        // degrees.
        if (r.HotspotCos < r.FalloffCos) r.HotspotCos = r.FalloffCos;
    });
}

} // extern "C"
