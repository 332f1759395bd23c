// The pixel sampler: grid of cells, sample placement, cell locks and
// reconstruction.
//
// Storage: the record, the row list and every cell live in one block. Sample
// patterns come from one pool with a slot per cell, sized by the first n a
// cell is given (the renderer gives every cell the same n); a cell that later
// needs more samples than its slot holds gets an allocation of its own.
//
// Samples of a cell may be read by RenderPixel on one thread while the cell's
// owner unlocks it on another, so those two access the samples through
// relaxed atomics: a reader sees every float either before or after the
// write-back, never a torn value.
#include "render/zk_msampler.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/zk_core.h"
#include "foundation/zk_handle.h"
#include "render/zk_msampler_internal.h"

namespace {

struct Cell {
    _ZK_MSAMPLE* Samples; // N * N samples, or null
    uint32_t N;           // samples per side, 0 when empty
    uint32_t OwnBlock;    // 1 when Samples is an allocation of its own, 0 in the pool
    void* LockCopy;       // the working copy while locked, else null
};

// The record as the handle sees it: rows, grid width, grid height, border,
// then the key.
struct SamplerRecord {
    Cell** Rows;
    uint32_t GridWidth;
    uint32_t GridHeight;
    uint32_t Border;
    uint32_t Key;
};
static_assert(offsetof(SamplerRecord, Key) == (ZK_KEY_MSAMPLER & 0xFFFFu));

// The sampler's one block: the record first, the row list and the cells after
// this header.
struct SamplerBlock {
    SamplerRecord Rec;
    _ZK_MSAMPLE* Pool; // GridWidth * GridHeight slots of PoolN * PoolN samples, or null
    uint32_t PoolN;
};

// The lock copy: the cell it belongs to, then its N * N samples.
struct LockHeader {
    Cell* Owner;
};
static_assert(sizeof(LockHeader) % alignof(_ZK_MSAMPLE) == 0);

SamplerBlock* SamplerOf(HZK_MSAMPLER h) {
    if (ZK_IsInvalidHandle_(h, ZK_KEY_MSAMPLER)) return nullptr;
    return static_cast<SamplerBlock*>(ZK_GetResource_(h));
}

Cell* CellAt(SamplerBlock& s, uint32_t column, uint32_t row) {
    if (column >= s.Rec.GridWidth || row >= s.Rec.GridHeight) return nullptr;
    return &s.Rec.Rows[row][column];
}

size_t CellIndex(const SamplerBlock& s, const Cell* c) {
    return static_cast<size_t>(c - s.Rec.Rows[0]);
}

_ZK_MSAMPLE* LockSamples(void* lockCopy) {
    return reinterpret_cast<_ZK_MSAMPLE*>(static_cast<char*>(lockCopy) + sizeof(LockHeader));
}

void FreeSamples(Cell& c) {
    if (c.OwnBlock) ZK_MFree(c.Samples);
    c.Samples = nullptr;
    c.OwnBlock = 0;
    c.N = 0;
}

// Storage for n * n samples for cell c: its pool slot when the slot is large
// enough (creating the pool on first use), else an allocation of its own.
// Sets *own accordingly; null when memory runs out.
_ZK_MSAMPLE* SampleStorage(SamplerBlock& s, const Cell& c, uint32_t n, uint32_t* own) {
    const size_t count = size_t{n} * n;
    if (!s.Pool) {
        const size_t cells = size_t{s.Rec.GridWidth} * s.Rec.GridHeight;
        if (cells > SIZE_MAX / sizeof(_ZK_MSAMPLE) / count) return nullptr;
        s.Pool = static_cast<_ZK_MSAMPLE*>(ZK_MAlloc(cells * count * sizeof(_ZK_MSAMPLE)));
        if (!s.Pool) return nullptr;
        s.PoolN = n;
    }
    if (n <= s.PoolN) {
        *own = 0;
        return s.Pool + CellIndex(s, &c) * (size_t{s.PoolN} * s.PoolN);
    }
    *own = 1;
    return static_cast<_ZK_MSAMPLE*>(ZK_MAlloc(count * sizeof(_ZK_MSAMPLE)));
}

// Relaxed atomic access to one float of a sample (see the file comment).
void StoreRelaxed(float& dst, float v) {
    std::atomic_ref<float>(dst).store(v, std::memory_order_relaxed);
}
float LoadRelaxed(const float& src) {
    return std::atomic_ref<float>(const_cast<float&>(src)).load(std::memory_order_relaxed);
}

void StoreSample(_ZK_MSAMPLE& dst, const _ZK_MSAMPLE& v) {
    StoreRelaxed(dst.Color.x, v.Color.x);
    StoreRelaxed(dst.Color.y, v.Color.y);
    StoreRelaxed(dst.Color.z, v.Color.z);
    StoreRelaxed(dst.Color.w, v.Color.w);
    StoreRelaxed(dst.x, v.x);
    StoreRelaxed(dst.y, v.y);
}

// The first and last cell index (inclusive) whose cells can hold samples
// within radius m of position p, on an axis of `cells` cells.
bool CellRange(float p, float m, uint32_t cells, uint32_t* first, uint32_t* last) {
    const float top = static_cast<float>(cells - 1);
    float lo = p - m, hi = p + m;
    if (!(lo <= hi)) return false; // negative radius
    lo = lo < 0.0f ? 0.0f : lo;
    hi = hi > top ? top : hi;
    if (lo > hi) return false;
    *first = static_cast<uint32_t>(lo);
    *last = static_cast<uint32_t>(hi);
    return true;
}

} // namespace

extern "C" {

const char* ZK_MSampler_StatusString(int32_t status) {
    switch (status) {
    case ZK_MSAMPLER_OK: return "ZK_MSAMPLER_OK";
    case ZK_MSAMPLER_E_HANDLE: return "ZK_MSAMPLER_E_HANDLE";
    case ZK_MSAMPLER_E_NO_FN: return "ZK_MSAMPLER_E_NO_FN";
    case ZK_MSAMPLER_E_ALLOC: return "ZK_MSAMPLER_E_ALLOC";
    case ZK_MSAMPLER_E_FILTER_TYPE: return "ZK_MSAMPLER_E_FILTER_TYPE";
    case ZK_MSAMPLER_E_SIZE: return "ZK_MSAMPLER_E_SIZE";
    case ZK_MSAMPLER_E_CELL: return "ZK_MSAMPLER_E_CELL";
    case ZK_MSAMPLER_E_LOCKED: return "ZK_MSAMPLER_E_LOCKED";
    default: return "unknown";
    }
}

int32_t ZK_MSampler_Create(HZK_MSAMPLER* out, uint32_t width, uint32_t height, uint32_t border) {
    if (!out) return ZK_MSAMPLER_E_HANDLE;
    *out = nullptr;
    if (width == 0 || height == 0) return ZK_MSAMPLER_E_SIZE;
    if (border == 0) border = ZK_MSAMPLER_DEFAULT_BORDER;
    if (border > ZK_MSAMPLER_MAX_BORDER) border = ZK_MSAMPLER_MAX_BORDER;

    // Image and grid coordinates are signed 32-bit: the grid must fit.
    const uint64_t gw = uint64_t{width} + 2u * border, gh = uint64_t{height} + 2u * border;
    if (gw > INT32_MAX || gh > INT32_MAX) return ZK_MSAMPLER_E_ALLOC;
    const uint64_t cells = gw * gh;
    const uint64_t rowsOffset = sizeof(SamplerBlock);
    const uint64_t cellsOffset = rowsOffset + gh * sizeof(Cell*);
    static_assert(sizeof(SamplerBlock) % alignof(Cell*) == 0 && sizeof(Cell*) % alignof(Cell) == 0);
    if (cells > (SIZE_MAX - cellsOffset) / sizeof(Cell)) return ZK_MSAMPLER_E_ALLOC;
    const uint64_t bytes = cellsOffset + cells * sizeof(Cell);

    auto* block = static_cast<char*>(ZK_CAlloc(1, static_cast<size_t>(bytes)));
    if (!block) return ZK_MSAMPLER_E_ALLOC;
    auto* s = reinterpret_cast<SamplerBlock*>(block);
    void* handle = ZK_ZeroResource_(&s->Rec, ZK_KEY_MSAMPLER);
    s->Rec.Rows = reinterpret_cast<Cell**>(block + rowsOffset);
    s->Rec.GridWidth = static_cast<uint32_t>(gw);
    s->Rec.GridHeight = static_cast<uint32_t>(gh);
    s->Rec.Border = border;
    Cell* cellArray = reinterpret_cast<Cell*>(block + cellsOffset);
    for (uint64_t r = 0; r < gh; ++r) s->Rec.Rows[r] = cellArray + r * gw;
    *out = static_cast<HZK_MSAMPLER>(handle);
    return ZK_MSAMPLER_OK;
}

int32_t ZK_MSampler_Release(HZK_MSAMPLER sampler) {
    SamplerBlock* s = SamplerOf(sampler);
    if (!s) return ZK_MSAMPLER_E_HANDLE;
    s->Rec.Key = 0;
    const size_t cells = size_t{s->Rec.GridWidth} * s->Rec.GridHeight;
    Cell* cellArray = s->Rec.Rows[0];
    for (size_t i = 0; i < cells; ++i) {
        FreeSamples(cellArray[i]);
        ZK_MFree(cellArray[i].LockCopy);
    }
    ZK_MFree(s->Pool);
    ZK_MFree(s);
    return ZK_MSAMPLER_OK;
}

int32_t ZK_MSampler_GetSamplersSize(HZK_MSAMPLER sampler, uint32_t* width, uint32_t* height) {
    const SamplerBlock* s = SamplerOf(sampler);
    if (!s) return ZK_MSAMPLER_E_HANDLE;
    if (width) *width = s->Rec.GridWidth;
    if (height) *height = s->Rec.GridHeight;
    return ZK_MSAMPLER_OK;
}

int32_t ZK_MSampler_GetSize(HZK_MSAMPLER sampler, int32_t* width, int32_t* height) {
    const SamplerBlock* s = SamplerOf(sampler);
    if (!s) return ZK_MSAMPLER_E_HANDLE;
    if (width) *width = static_cast<int32_t>(s->Rec.GridWidth - 2 * s->Rec.Border);
    if (height) *height = static_cast<int32_t>(s->Rec.GridHeight - 2 * s->Rec.Border);
    return ZK_MSAMPLER_OK;
}

int32_t ZK_MSampler_Get_IJ(HZK_MSAMPLER sampler, int32_t* i, int32_t* j, int32_t gi, int32_t gj) {
    const SamplerBlock* s = SamplerOf(sampler);
    if (!s) return ZK_MSAMPLER_E_HANDLE;
    const int32_t c = static_cast<int32_t>(s->Rec.Border);
    if (i) *i = gi - c;
    if (j) *j = gj - c;
    return ZK_MSAMPLER_OK;
}

int32_t ZK_MSampler_GetSampler_IJ(HZK_MSAMPLER sampler, int32_t* gi, int32_t* gj, int32_t i,
                                  int32_t j) {
    const SamplerBlock* s = SamplerOf(sampler);
    if (!s) return ZK_MSAMPLER_E_HANDLE;
    const int32_t c = static_cast<int32_t>(s->Rec.Border);
    if (gi) *gi = i + c;
    if (gj) *gj = j + c;
    return ZK_MSAMPLER_OK;
}

int32_t ZK_MSampler_GetSampler_WH(HZK_MSAMPLER sampler, uint32_t* n, uint32_t column,
                                  uint32_t row) {
    SamplerBlock* s = SamplerOf(sampler);
    if (!s || !n) return ZK_MSAMPLER_E_HANDLE;
    const Cell* c = CellAt(*s, column, row);
    if (!c) return ZK_MSAMPLER_E_CELL;
    *n = c->N;
    return ZK_MSAMPLER_OK;
}

int32_t ZK_MSampler_SetSampler_WH(HZK_MSAMPLER sampler, uint32_t column, uint32_t row, uint32_t n) {
    SamplerBlock* s = SamplerOf(sampler);
    if (!s) return ZK_MSAMPLER_E_HANDLE;
    Cell* c = CellAt(*s, column, row);
    if (!c) return ZK_MSAMPLER_E_CELL;
    if (c->LockCopy) return ZK_MSAMPLER_E_LOCKED;
    if (n > s->Rec.Border) n = s->Rec.Border;
    if (c->N == n) return ZK_MSAMPLER_OK;
    if (n == 0) {
        FreeSamples(*c);
        return ZK_MSAMPLER_OK;
    }

    uint32_t own = 0;
    _ZK_MSAMPLE* samples = SampleStorage(*s, *c, n, &own);
    if (!samples) return ZK_MSAMPLER_E_ALLOC;
    if (samples != c->Samples) FreeSamples(*c);
    std::memset(samples, 0, size_t{n} * n * sizeof(_ZK_MSAMPLE));

    // Centres of the n x n sub-squares as running float sums.
    const float step = 1.0f / static_cast<float>(n);
    float y = static_cast<float>(row) + 0.5f * step;
    for (uint32_t j = 0; j < n; ++j) {
        float x = static_cast<float>(column) + 0.5f * step;
        for (uint32_t k = 0; k < n; ++k) {
            samples[j * n + k].x = x;
            samples[j * n + k].y = y;
            x += step;
        }
        y += step;
    }
    c->Samples = samples;
    c->N = n;
    c->OwnBlock = own;
    return ZK_MSAMPLER_OK;
}

float ZK_MSampler_GetMaxFilterRadius(HZK_MSAMPLER sampler) {
    const SamplerBlock* s = SamplerOf(sampler);
    return s ? static_cast<float>(s->Rec.Border) : 0.0f;
}

int32_t ZK_MSampler_LockSampler(HZK_MSAMPLER sampler, _ZK_MSAMPLER_LOCK* out, uint32_t column,
                                uint32_t row) {
    SamplerBlock* s = SamplerOf(sampler);
    if (!s || !out) return ZK_MSAMPLER_E_HANDLE;
    Cell* c = CellAt(*s, column, row);
    if (!c) return ZK_MSAMPLER_E_CELL;
    if (c->LockCopy) return ZK_MSAMPLER_E_LOCKED;

    const size_t count = size_t{c->N} * c->N;
    void* copy = ZK_MAlloc(sizeof(LockHeader) + count * sizeof(_ZK_MSAMPLE));
    if (!copy) return ZK_MSAMPLER_E_ALLOC;
    static_cast<LockHeader*>(copy)->Owner = c;
    _ZK_MSAMPLE* local = LockSamples(copy);
    if (count) std::memcpy(local, c->Samples, count * sizeof(_ZK_MSAMPLE));
    for (size_t i = 0; i < count; ++i) {
        local[i].x -= std::floor(local[i].x);
        local[i].y -= std::floor(local[i].y);
    }
    c->LockCopy = copy;
    out->Samples = local;
    out->N = c->N;
    return ZK_MSAMPLER_OK;
}

int32_t ZK_MSampler_UnlockSampler(HZK_MSAMPLER sampler, uint32_t column, uint32_t row) {
    SamplerBlock* s = SamplerOf(sampler);
    if (!s) return ZK_MSAMPLER_E_HANDLE;
    Cell* c = CellAt(*s, column, row);
    if (!c) return ZK_MSAMPLER_E_CELL;
    if (!c->LockCopy) return ZK_MSAMPLER_OK;

    const _ZK_MSAMPLE* local = LockSamples(c->LockCopy);
    const size_t count = size_t{c->N} * c->N;
    const float cx = static_cast<float>(column), cy = static_cast<float>(row);
    for (size_t i = 0; i < count; ++i) {
        _ZK_MSAMPLE v = local[i];
        v.x = cx + (v.x - std::floor(v.x));
        v.y = cy + (v.y - std::floor(v.y));
        StoreSample(c->Samples[i], v);
    }
    ZK_MFree(c->LockCopy);
    c->LockCopy = nullptr;
    return ZK_MSAMPLER_OK;
}

int32_t ZK_MSampler_RenderPixel(HZK_MSAMPLER sampler, _ZK_VEC4D_F32* out, float x, float y,
                                float rx, float ry, HZK_MSAMPLER_FNMAP map) {
    SamplerBlock* s = SamplerOf(sampler);
    if (!s || !out) return ZK_MSAMPLER_E_HANDLE;
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    const uint32_t border = s->Rec.Border;
    const float c = static_cast<float>(border);
    const float w = static_cast<float>(s->Rec.GridWidth - 2 * border);
    const float h = static_cast<float>(s->Rec.GridHeight - 2 * border);
    if (!(x >= 0.0f && y >= 0.0f && x <= w && y <= h)) return ZK_MSAMPLER_OK;
    if (std::isnan(rx)) rx = 0.0f;
    if (std::isnan(ry)) ry = 0.0f;

    const float gx = x + c, gy = y + c;
    const float mx = rx < c ? rx : c, my = ry < c ? ry : c;
    uint32_t row0, row1, col0, col1;
    if (!CellRange(gy, my, s->Rec.GridHeight, &row0, &row1) ||
        !CellRange(gx, mx, s->Rec.GridWidth, &col0, &col1)) {
        return ZK_MSAMPLER_OK;
    }

    const zk_msampler::FnMapRecord* fm = zk_msampler::FnMapOf(map);
    const float ex = mx + 1e-30f, ey = my + 1e-30f;
    float sr = 0.0f, sg = 0.0f, sb = 0.0f, sa = 0.0f, sw = 0.0f;
    for (uint32_t r = row0; r <= row1; ++r) {
        const Cell* rowCells = s->Rec.Rows[r];
        for (uint32_t col = col0; col <= col1; ++col) {
            const Cell& cell = rowCells[col];
            const size_t count = size_t{cell.N} * cell.N;
            for (size_t i = 0; i < count; ++i) {
                const _ZK_MSAMPLE& smp = cell.Samples[i];
                const float dx = std::fabs(LoadRelaxed(smp.x) - gx);
                const float dy = std::fabs(LoadRelaxed(smp.y) - gy);
                if (dx > rx || dy > ry) continue;
                const float weight = fm ? fm->Table[zk_msampler::FnMapIndex(*fm, dy / ey)]
                                                   [zk_msampler::FnMapIndex(*fm, dx / ex)]
                                        : 0.0f;
                sr += LoadRelaxed(smp.Color.x) * weight;
                sg += LoadRelaxed(smp.Color.y) * weight;
                sb += LoadRelaxed(smp.Color.z) * weight;
                sa += LoadRelaxed(smp.Color.w) * weight;
                sw += weight;
            }
        }
    }
    if (sw > 0.0f) {
        const float inv = 1.0f / sw;
        *out = {sr * inv, sg * inv, sb * inv, sa * inv};
    }
    return ZK_MSAMPLER_OK;
}

int32_t ZK_MSampler_RenderPixel_01(HZK_MSAMPLER sampler, _ZK_VEC4D_F32* out, float x, float y,
                                   float rx, float ry, HZK_MSAMPLER_FNMAP map) {
    int32_t w = 0, h = 0;
    const int32_t rc = ZK_MSampler_GetSize(sampler, &w, &h);
    if (rc != ZK_MSAMPLER_OK || !out) return ZK_MSAMPLER_E_HANDLE;
    return ZK_MSampler_RenderPixel(sampler, out, x * static_cast<float>(w),
                                   y * static_cast<float>(h), rx, ry, map);
}

} // extern "C"
