// Filter maps: a filter function tabulated on a size x size grid.
#include "render/zk_msampler_fnmap.h"

#include <cstddef>
#include <cstdint>

#include "foundation/zk_core.h"
#include "foundation/zk_handle.h"
#include "render/zk_msampler_internal.h"

using zk_msampler::FnMapOf;
using zk_msampler::FnMapRecord;

namespace {

// One block: size row pointers followed by the size * size entries. Null when
// the block cannot be allocated or addressed.
float** AllocateTable(uint32_t size) {
    // The arithmetic is 64-bit, as size * size wraps in 32 bits from 65536 on. bytes can itself
    // wrap for huge sizes, but the entry test below runs first and rejects those.
    const uint64_t entries = uint64_t{size} * size;
    const uint64_t bytes = uint64_t{size} * sizeof(float*) + entries * sizeof(float);
    if (entries > SIZE_MAX / sizeof(float) || bytes > SIZE_MAX) return nullptr;
    auto* rows = static_cast<float**>(ZK_MAlloc(static_cast<size_t>(bytes)));
    if (!rows) return nullptr;
    // The entries follow the pointers in the same block, so freeing the row array frees
    // everything.
    float* data = reinterpret_cast<float*>(rows + size);
    for (uint32_t i = 0; i < size; ++i) rows[i] = data + size_t{i} * size;
    return rows;
}

// table[i][e] = f(e * step - 1, i * step - 1), step = 2 / (size - 1); a
// single entry holds f(0.5, 0.5).
void Tabulate(FnMapRecord& m) {
    // Handled apart because step would divide by size - 1 = 0.
    if (m.Size == 1) {
        m.Scale = 0.0f;
        m.Table[0][0] = m.Function(0.5f, 0.5f);
        return;
    }
    // Size 5 gives step 0.5, entries at -1, -0.5, 0, 0.5 and 1, and Scale 2. An even size has no
    // entry at 0: size 4 has -1/3 and 1/3 around it.
    const float step = 2.0f / static_cast<float>(m.Size - 1);
    m.Scale = 1.0f / step;
    for (uint32_t i = 0; i < m.Size; ++i) {
        // Multiplying the index, rather than adding step repeatedly, keeps rounding errors from
        // building up across the grid.
        const float y = static_cast<float>(i) * step - 1.0f;
        float* row = m.Table[i];
        for (uint32_t e = 0; e < m.Size; ++e)
            row[e] = m.Function(static_cast<float>(e) * step - 1.0f, y);
    }
}

} // namespace

extern "C" {

int32_t ZK_MSampler_FnMap_Create_CstmFn(HZK_MSAMPLER_FNMAP* out, ZK_MSAMPLER_FILTER_FN function,
                                        uint32_t size) {
    if (!out) return ZK_MSAMPLER_E_HANDLE;
    *out = nullptr;
    if (!function) return ZK_MSAMPLER_E_NO_FN;
    if (size == 0) size = ZK_MSAMPLER_FNMAP_DEFAULT_SIZE;
    auto* m = static_cast<FnMapRecord*>(ZK_MAlloc(sizeof(FnMapRecord)));
    if (!m) return ZK_MSAMPLER_E_ALLOC;
    void* handle = ZK_ZeroResource_(m, ZK_KEY_MSAMPLER_FNMAP);
    m->Table = AllocateTable(size);
    if (!m->Table) {
        m->Key = 0;
        ZK_MFree(m);
        return ZK_MSAMPLER_E_ALLOC;
    }
    // Tabulate reads Size, Function and Table, so all three are set before it runs. The caller
    // receives the handle only once the table is full.
    m->Size = size;
    m->Function = function;
    Tabulate(*m);
    *out = static_cast<HZK_MSAMPLER_FNMAP>(handle);
    return ZK_MSAMPLER_OK;
}

int32_t ZK_MSampler_FnMap_Create(HZK_MSAMPLER_FNMAP* out, uint32_t filterType, uint32_t size) {
    if (!out) return ZK_MSAMPLER_E_HANDLE;
    *out = nullptr;
    const ZK_MSAMPLER_FILTER_FN fn = ZK_MSampler_FnMap__GetFilterFn(filterType);
    if (!fn) return ZK_MSAMPLER_E_FILTER_TYPE;
    const int32_t rc = ZK_MSampler_FnMap_Create_CstmFn(out, fn, size);
    // Create_CstmFn is not told the type, so it is recorded here, and only on success: after a
    // failure the handle in out is null.
    if (rc == ZK_MSAMPLER_OK) FnMapOf(*out)->FilterType = filterType;
    return rc;
}

// Refills the existing table in place and keeps its size, so there is no allocation that could
// fail. No other thread may read the map meanwhile, or it could see old and new weights mixed.
int32_t ZK_MSampler_FnMap_SetFn(HZK_MSAMPLER_FNMAP map, ZK_MSAMPLER_FILTER_FN function) {
    FnMapRecord* m = FnMapOf(map);
    if (!m) return ZK_MSAMPLER_E_HANDLE;
    if (!function) return ZK_MSAMPLER_E_NO_FN;
    m->Function = function;
    m->FilterType = 0;
    Tabulate(*m);
    return ZK_MSAMPLER_OK;
}

int32_t ZK_MSampler_FnMap_SetFilterType(HZK_MSAMPLER_FNMAP map, uint32_t filterType) {
    FnMapRecord* m = FnMapOf(map);
    if (!m) return ZK_MSAMPLER_E_HANDLE;
    const ZK_MSAMPLER_FILTER_FN fn = ZK_MSampler_FnMap__GetFilterFn(filterType);
    if (!fn) return ZK_MSAMPLER_E_FILTER_TYPE;
    ZK_MSampler_FnMap_SetFn(map, fn);
    // SetFn resets FilterType to 0, so the type has to be stored after this call.
    m->FilterType = filterType;
    return ZK_MSAMPLER_OK;
}

uint32_t ZK_MSampler_FnMap_GetFilterType(HZK_MSAMPLER_FNMAP map) {
    const FnMapRecord* m = FnMapOf(map);
    return m ? m->FilterType : ZK_MSAMPLER_FNMAP_INVALID_TYPE;
}

int32_t ZK_MSampler_FnMap_GetFn(HZK_MSAMPLER_FNMAP map, ZK_MSAMPLER_FILTER_FN* out) {
    const FnMapRecord* m = FnMapOf(map);
    if (!m || !out) return ZK_MSAMPLER_E_HANDLE;
    *out = m->Function;
    return ZK_MSAMPLER_OK;
}

float ZK_MSampler_FnMap_GetValue_01(HZK_MSAMPLER_FNMAP map, float x, float y) {
    const FnMapRecord* m = FnMapOf(map);
    if (!m) return 0.0f;
    // y picks the row and x the entry within it, the layout Tabulate writes.
    return m->Table[zk_msampler::FnMapIndex(*m, y)][zk_msampler::FnMapIndex(*m, x)];
}

uint32_t ZK_MSampler_FnMap_GetSize(HZK_MSAMPLER_FNMAP map) {
    const FnMapRecord* m = FnMapOf(map);
    return m ? m->Size : 0;
}

int32_t ZK_MSampler_FnMap_Release(HZK_MSAMPLER_FNMAP map) {
    FnMapRecord* m = FnMapOf(map);
    if (!m) return ZK_MSAMPLER_E_HANDLE;
    // The key and the table are dealt with first, because both are reached through m, which the
    // last free releases.
    m->Key = 0;
    ZK_MFree(m->Table);
    m->Table = nullptr;
    m->Size = 0;
    ZK_MFree(m);
    return ZK_MSAMPLER_OK;
}

} // extern "C"
