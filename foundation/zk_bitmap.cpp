// Bitmaps in ten pixel formats and the wrapped bilinear texture lookup.
#include "foundation/zk_bitmap.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/zk_bitmap_internal.h"
#include "foundation/zk_color.h"
#include "foundation/zk_core.h"
#include "foundation/zk_handle.h"

namespace {

// The record behind a bitmap handle; the handle is the address of `key`.
struct BitmapRecord {
    void** rows; // `height` separately allocated rows
    uint32_t width;
    uint32_t height;
    uint32_t format;
    uint32_t key;
    // Holders still to release the bitmap (after the key, which keeps its
    // offset).
    std::atomic<uint32_t> holders;
};
static_assert(offsetof(BitmapRecord, key) == (ZK_KEY_BITMAP & 0xFFFFu),
              "the bitmap key names the byte offset of the key");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "holder counts need no lock");

BitmapRecord* RecordOf(const HZK_BITMAP__* h) {
    if (ZK_IsInvalidHandle_(h, ZK_KEY_BITMAP)) return nullptr;
    return static_cast<BitmapRecord*>(ZK_GetResource_(h));
}

void FreeRows(void** rows, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) ZK_MFree(rows[i]);
    ZK_MFree(rows);
}

// Checks a run of count pixels at column x of a row and resolves count 0 to
// the rest of the row. The comparison count > width - x cannot wrap around.
int32_t CheckRun(const BitmapRecord* rec, uint32_t row, uint32_t x, uint32_t* count) {
    if (row >= rec->height) return -5;
    if (x >= rec->width) return -6;
    if (*count == 0) *count = rec->width - x;
    if (*count > rec->width - x) return -6;
    return 0;
}

// The start of pixel x of a row.
char* PixelAt(const BitmapRecord* rec, uint32_t row, uint32_t x) {
    return static_cast<char*>(rec->rows[row]) + size_t{x} * ZK_PixFmt__GetPixelSize(rec->format);
}

// One axis of the lookup: wraps the coordinate into [0, n), picks the two
// texels whose centres enclose it and the weight of the second. Both indices
// stay inside [0, n) even where float rounding reaches the edge.
void WrapAxis(float u, uint32_t n, uint32_t* i0, uint32_t* i1, float* weight) {
    if (!std::isfinite(u)) u = 0.0f; // NaN or infinite texture coordinates
    const float g = static_cast<float>(n) * (u - std::floor(u));
    const float f = g - std::floor(g);
    const int64_t k = static_cast<int64_t>(g);
    int64_t a, b;
    if (f > 0.5f) {
        a = k;
        b = k + 1;
        *weight = f - 0.5f;
    } else {
        a = k - 1;
        b = k;
        *weight = f + 0.5f;
    }
    if (a < 0) a = int64_t{n} - 1;
    if (a >= int64_t{n}) a = int64_t{n} - 1;
    if (b >= int64_t{n}) b = 0;
    *i0 = static_cast<uint32_t>(a);
    *i1 = static_cast<uint32_t>(b);
}

template <class Rec>
Rec Texel(const void* const* rows, uint32_t c, uint32_t r) {
    Rec t;
    std::memcpy(&t, static_cast<const char*>(rows[r]) + size_t{c} * sizeof(Rec), sizeof(Rec));
    return t;
}

// The interpolated texel in RGBA float: channels scaled to [0, 1], alpha of
// three-channel formats set to the channel's full scale first.
void ToRgbaF32(_ZK_VEC4D_F32* out, const _ZK_VEC4D_F32& c) {
    *out = c;
}
void ToRgbaF32(_ZK_VEC4D_F32* out, const _ZK_VEC3D_F32& c) {
    *out = {c.x, c.y, c.z, 1.0f};
}
void ToRgbaF32(_ZK_VEC4D_F32* out, const _ZK_VEC4D_F64& c) {
    ZK_Clr_RGBA_F64_to_RGBA_F32(out, &c);
}
void ToRgbaF32(_ZK_VEC4D_F32* out, const _ZK_VEC3D_F64& c) {
    ZK_Clr_RGB_F64_to_RGBA_F32(out, &c, 1.0f);
}
void ToRgbaF32(_ZK_VEC4D_F32* out, const _ZK_RGBA_U8& c) {
    uint32_t packed;
    std::memcpy(&packed, &c, sizeof(packed)); // _ZK_RGBA_U8 has the layout of a ULONG
    ZK_Clr_ULONG_to_RGBA_F32(out, packed);
}
void ToRgbaF32(_ZK_VEC4D_F32* out, const _ZK_RGB_U8& c) {
    ZK_Clr_RGB_U8_to_RGBA_F32(out, &c, ZK_Clr_X_U8_to_X_F32(0xFF));
}
void ToRgbaF32(_ZK_VEC4D_F32* out, const _ZK_RGBA_U16& c) {
    ZK_Clr_RGBA_U16_to_RGBA_F32(out, &c);
}
void ToRgbaF32(_ZK_VEC4D_F32* out, const _ZK_RGB_U16& c) {
    ZK_Clr_RGB_U16_to_RGBA_F32(out, &c, ZK_Clr_X_U16_to_X_F32(0xFFFF));
}
void ToRgbaF32(_ZK_VEC4D_F32* out, const _ZK_RGBA_U32& c) {
    ZK_Clr_RGBA_U32_to_RGBA_F32(out, &c);
}
void ToRgbaF32(_ZK_VEC4D_F32* out, const _ZK_RGB_U32& c) {
    ZK_Clr_RGB_U32_to_RGBA_F32(out, &c, ZK_Clr_X_U32_to_X_F32(0xFFFFFFFFu));
}

template <class Rec>
using Lerp4Fn = Rec* (*)(Rec*, const Rec*, const Rec*, const Rec*, const Rec*, float, float);

// Steps 4 and 5 of the lookup for one format: the format's own four-point
// interpolation, then the conversion to RGBA float.
template <class Rec, Lerp4Fn<Rec> Lerp4>
_ZK_VEC4D_F32* Tex01Format(const void* const* rows, _ZK_VEC4D_F32* out, uint32_t c0, uint32_t r0,
                           uint32_t c1, uint32_t r1, float s, float t) {
    const Rec a = Texel<Rec>(rows, c0, r0);
    const Rec b = Texel<Rec>(rows, c1, r0);
    const Rec c = Texel<Rec>(rows, c0, r1);
    const Rec d = Texel<Rec>(rows, c1, r1);
    Rec m;
    Lerp4(&m, &a, &b, &c, &d, s, t);
    ToRgbaF32(out, m);
    return out;
}

// The pixel size of a format code at compile time.
constexpr uint32_t PixelSizeOf(uint32_t format) {
    return (format >> 24) * ((format >> 16) & 0xFFu) / 8;
}

using Tex01Fn = _ZK_VEC4D_F32* (*)(const void* const*, _ZK_VEC4D_F32*, uint32_t, uint32_t, uint32_t,
                                   uint32_t, float, float);

Tex01Fn Tex01ForFormat(uint32_t format) {
    switch (format) {
    case ZK_PIXFMT_RGB_U8: return ZK_Bitmap__Tex01_RGB_U8;
    case ZK_PIXFMT_RGB_U16: return ZK_Bitmap__Tex01_RGB_U16;
    case ZK_PIXFMT_RGB_U32: return ZK_Bitmap__Tex01_RGB_U32;
    case ZK_PIXFMT_RGB_F32: return ZK_Bitmap__Tex01_RGB_F32;
    case ZK_PIXFMT_RGB_F64: return ZK_Bitmap__Tex01_RGB_F64;
    case ZK_PIXFMT_RGBA_U8: return ZK_Bitmap__Tex01_RGBA_U8;
    case ZK_PIXFMT_RGBA_U16: return ZK_Bitmap__Tex01_RGBA_U16;
    case ZK_PIXFMT_RGBA_U32: return ZK_Bitmap__Tex01_RGBA_U32;
    case ZK_PIXFMT_RGBA_F32: return ZK_Bitmap__Tex01_RGBA_F32;
    case ZK_PIXFMT_RGBA_F64: return ZK_Bitmap__Tex01_RGBA_F64;
    default: return nullptr;
    }
}

} // namespace

extern "C" {

uint32_t ZK_PixFmt__GetPixelSize(uint32_t format) {
    return PixelSizeOf(format);
}

uint64_t ZK_PixFmt_GetPixelsSize(uint32_t format, uint32_t count) {
    return uint64_t{count} * ZK_PixFmt__GetPixelSize(format);
}

int32_t ZK_Bitmap_IsInvalidPixelFormat(uint32_t format) {
    return Tex01ForFormat(format) == nullptr ? 1 : 0;
}

int32_t ZK_Bitmap_Create(HZK_BITMAP__** out, const _ZK_BITMAP_STRUCT* desc) {
    if (out == nullptr || desc == nullptr) return -1;
    _ZK_BITMAP_STRUCT d;
    std::memcpy(&d, desc, sizeof(d));
    if (d.Width == 0 || d.Height == 0) return -2;
    if (ZK_Bitmap_IsInvalidPixelFormat(d.PixelFormat)) return -3;

    auto* rec = static_cast<BitmapRecord*>(ZK_MAlloc(sizeof(BitmapRecord)));
    if (rec == nullptr) return -4;
    auto** rows = static_cast<void**>(ZK_CAlloc(d.Height, sizeof(void*)));
    if (rows == nullptr) {
        ZK_MFree(rec);
        return -4;
    }
    const uint32_t pixelSize = ZK_PixFmt__GetPixelSize(d.PixelFormat);
    for (uint32_t r = 0; r < d.Height; ++r) {
        rows[r] = ZK_CAlloc(d.Width, pixelSize);
        if (rows[r] == nullptr) {
            FreeRows(rows, r);
            ZK_MFree(rec);
            return -4;
        }
    }
    void* handle = ZK_ZeroResource_(rec, ZK_KEY_BITMAP);
    new (&rec->holders) std::atomic<uint32_t>(1);
    rec->rows = rows;
    rec->width = d.Width;
    rec->height = d.Height;
    rec->format = d.PixelFormat;
    *out = static_cast<HZK_BITMAP__*>(handle);
    return 0;
}

int32_t ZK_Bitmap_Release(HZK_BITMAP__* h) {
    BitmapRecord* rec = RecordOf(h);
    if (rec == nullptr) return -1;
    // The last holder frees; acq_rel so that its frees follow every other
    // holder's reads.
    if (rec->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return 0;
    FreeRows(rec->rows, rec->height);
    rec->rows = nullptr;
    rec->width = rec->height = 0;
    rec->key = 0;
    ZK_MFree(rec);
    return 0;
}

int32_t ZK_Bitmap_AddHolder(HZK_BITMAP__* h) {
    BitmapRecord* rec = RecordOf(h);
    if (rec == nullptr) return -1;
    // The caller holds the bitmap already, so the count cannot reach 0 here.
    rec->holders.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

uint32_t ZK_Bitmap_GetHolderCount(const HZK_BITMAP__* h) {
    const BitmapRecord* rec = RecordOf(h);
    return rec == nullptr ? 0 : rec->holders.load(std::memory_order_acquire);
}

int32_t ZK_Bitmap_GetStruct(const HZK_BITMAP__* h, _ZK_BITMAP_STRUCT* out) {
    const BitmapRecord* rec = RecordOf(h);
    if (rec == nullptr || out == nullptr) return -1;
    const _ZK_BITMAP_STRUCT d = {rec->width, rec->height, rec->format};
    std::memcpy(out, &d, sizeof(d));
    return 0;
}

void* ZK_Bitmap_GetRow(HZK_BITMAP__* h, uint32_t row) {
    const BitmapRecord* rec = RecordOf(h);
    if (rec == nullptr || row >= rec->height) return nullptr;
    return rec->rows[row];
}

int32_t ZK_Bitmap_SetPixelsData(HZK_BITMAP__* h, const void* src, uint32_t row, uint32_t x,
                                uint32_t count) {
    const BitmapRecord* rec = RecordOf(h);
    if (rec == nullptr || src == nullptr) return -1;
    if (const int32_t status = CheckRun(rec, row, x, &count)) return status;
    std::memcpy(PixelAt(rec, row, x), src, ZK_PixFmt_GetPixelsSize(rec->format, count));
    return 0;
}

int32_t ZK_Bitmap_GetPixelsData(const HZK_BITMAP__* h, void* dst, uint32_t row, uint32_t x,
                                uint32_t count) {
    const BitmapRecord* rec = RecordOf(h);
    if (rec == nullptr || dst == nullptr) return -1;
    if (const int32_t status = CheckRun(rec, row, x, &count)) return status;
    std::memcpy(dst, PixelAt(rec, row, x), ZK_PixFmt_GetPixelsSize(rec->format, count));
    return 0;
}

_ZK_VEC4D_F32* ZK_Bitmap_Tex01(const HZK_BITMAP__* h, _ZK_VEC4D_F32* out, float u, float v) {
    const BitmapRecord* rec = RecordOf(h);
    if (rec == nullptr || out == nullptr) return nullptr;
    const Tex01Fn lookup = Tex01ForFormat(rec->format);
    if (lookup == nullptr) return nullptr;
    uint32_t c0, c1, r0, r1;
    float s, t;
    WrapAxis(u, rec->width, &c0, &c1, &s);
    WrapAxis(v, rec->height, &r0, &r1, &t);
    return lookup(rec->rows, out, c0, r0, c1, r1, s, t);
}

#define ZK_BITMAP_TEX01(Name, Rec)                                                                 \
    static_assert(sizeof(Rec) == PixelSizeOf(ZK_PIXFMT_##Name));                                   \
    _ZK_VEC4D_F32* ZK_Bitmap__Tex01_##Name(const void* const* rows, _ZK_VEC4D_F32* out,            \
                                           uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1,     \
                                           float s, float t) {                                     \
        return Tex01Format<Rec, ZK_Clr_##Name##_Lerp4>(rows, out, c0, r0, c1, r1, s, t);           \
    }
ZK_BITMAP_TEX01(RGBA_F32, _ZK_VEC4D_F32)
ZK_BITMAP_TEX01(RGB_F32, _ZK_VEC3D_F32)
ZK_BITMAP_TEX01(RGBA_F64, _ZK_VEC4D_F64)
ZK_BITMAP_TEX01(RGB_F64, _ZK_VEC3D_F64)
ZK_BITMAP_TEX01(RGBA_U8, _ZK_RGBA_U8)
ZK_BITMAP_TEX01(RGB_U8, _ZK_RGB_U8)
ZK_BITMAP_TEX01(RGBA_U16, _ZK_RGBA_U16)
ZK_BITMAP_TEX01(RGB_U16, _ZK_RGB_U16)
ZK_BITMAP_TEX01(RGBA_U32, _ZK_RGBA_U32)
ZK_BITMAP_TEX01(RGB_U32, _ZK_RGB_U32)
#undef ZK_BITMAP_TEX01

} // extern "C"
