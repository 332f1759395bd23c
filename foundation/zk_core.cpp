// Core value-type helpers, memory wrappers, scalar helpers and the 15-bit
// random generator.
#include "foundation/zk_core.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "foundation/zk_handle.h"

namespace {

// Converts a record of N elements of type From into N elements of type To.
template <class To, class From, size_t N, class OutRec, class InRec>
OutRec* ConvertRecord(OutRec* out, const InRec* in) {
    // Proves that both records are exactly N tightly packed elements, without padding, so that
    // copying them as flat arrays is valid. It also catches a wrong element count or exchanged
    // element types in the table of conversions below.
    static_assert(sizeof(OutRec) == N * sizeof(To) && sizeof(InRec) == N * sizeof(From));
    From src[N];
    // The whole input is copied to a local array before anything is written, so out may overlap in
    // even when the elements grow from 4 to 8 bytes. The byte copy also avoids reading nested
    // records through a pointer to another type.
    std::memcpy(src, in, sizeof(src));
    To dst[N];
    for (size_t i = 0; i < N; ++i) dst[i] = static_cast<To>(src[i]);
    std::memcpy(out, dst, sizeof(dst));
    return out;
}

// One state is shared by all threads of the process. Starting from 1, the first number drawn is
// 41: 214013 + 2531011 = 2745024, and its bits from 16 upward are 41.
std::atomic<uint32_t> g_randState{1};

} // namespace

extern "C" {

// The setters from here on overwrite the complete record and return out, so that a call can stand
// as an argument of another. Since the values arrive by copy, they may come from the old contents
// of the same record. out must point to writable storage.
_ZK_VEC2D_F32* ZK_Vec2D_F32_Set(_ZK_VEC2D_F32* out, float x, float y) {
    *out = {x, y};
    return out;
}
_ZK_VEC3D_F32* ZK_Vec3D_F32_Set(_ZK_VEC3D_F32* out, float x, float y, float z) {
    *out = {x, y, z};
    return out;
}
_ZK_VEC4D_F32* ZK_Vec4D_F32_Set(_ZK_VEC4D_F32* out, float x, float y, float z, float w) {
    *out = {x, y, z, w};
    return out;
}
_ZK_VEC2D_F64* ZK_Vec2D_F64_Set(_ZK_VEC2D_F64* out, double x, double y) {
    *out = {x, y};
    return out;
}
_ZK_VEC3D_F64* ZK_Vec3D_F64_Set(_ZK_VEC3D_F64* out, double x, double y, double z) {
    *out = {x, y, z};
    return out;
}
_ZK_VEC4D_F64* ZK_Vec4D_F64_Set(_ZK_VEC4D_F64* out, double x, double y, double z, double w) {
    *out = {x, y, z, w};
    return out;
}
// The elements are given row by row: the first index selects the inner array and the second the
// position in it. The outer braces are for the record and its array member.
_ZK_MAT2X2_F32* ZK_Mat2x2_F32_Set(_ZK_MAT2X2_F32* out, float m00, float m01, float m10, float m11) {
    *out = {{{m00, m01}, {m10, m11}}};
    return out;
}
_ZK_MAT2X2_F64* ZK_Mat2x2_F64_Set(_ZK_MAT2X2_F64* out, double m00, double m01, double m10,
                                  double m11) {
    *out = {{{m00, m01}, {m10, m11}}};
    return out;
}
_ZK_MAT3X3_F32* ZK_Mat3x3_F32_Set(_ZK_MAT3X3_F32* out, float m00, float m01, float m02, float m10,
                                  float m11, float m12, float m20, float m21, float m22) {
    *out = {{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}};
    return out;
}
_ZK_MAT3X3_F64* ZK_Mat3x3_F64_Set(_ZK_MAT3X3_F64* out, double m00, double m01, double m02,
                                  double m10, double m11, double m12, double m20, double m21,
                                  double m22) {
    *out = {{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}};
    return out;
}
_ZK_MAT4X4_F32* ZK_Mat4x4_F32_Set(_ZK_MAT4X4_F32* out, float m00, float m01, float m02, float m03,
                                  float m10, float m11, float m12, float m13, float m20, float m21,
                                  float m22, float m23, float m30, float m31, float m32,
                                  float m33) {
    *out = {
        {{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}};
    return out;
}
_ZK_MAT4X4_F64* ZK_Mat4x4_F64_Set(_ZK_MAT4X4_F64* out, double m00, double m01, double m02,
                                  double m03, double m10, double m11, double m12, double m13,
                                  double m20, double m21, double m22, double m23, double m30,
                                  double m31, double m32, double m33) {
    *out = {
        {{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}};
    return out;
}
// The first two values fill the first nested record and the last two the second; they are stored
// as given, with no normalising of dx and dy.
_ZK_RAY2D_F32* ZK_Ray2D_F32_Set(_ZK_RAY2D_F32* out, float px, float py, float dx, float dy) {
    *out = {{px, py}, {dx, dy}};
    return out;
}
_ZK_RAY2D_F64* ZK_Ray2D_F64_Set(_ZK_RAY2D_F64* out, double px, double py, double dx, double dy) {
    *out = {{px, py}, {dx, dy}};
    return out;
}
_ZK_RAY3D_F32* ZK_Ray3D_F32_Set(_ZK_RAY3D_F32* out, float px, float py, float pz, float dx,
                                float dy, float dz) {
    *out = {{px, py, pz}, {dx, dy, dz}};
    return out;
}
_ZK_RAY3D_F64* ZK_Ray3D_F64_Set(_ZK_RAY3D_F64* out, double px, double py, double pz, double dx,
                                double dy, double dz) {
    *out = {{px, py, pz}, {dx, dy, dz}};
    return out;
}
_ZK_LFACE* ZK_LFace_Set(_ZK_LFACE* out, int32_t i0, int32_t i1, int32_t i2) {
    *out = {i0, i1, i2};
    return out;
}
// The edges are stored unchecked, so a rectangle with left greater than right keeps its order.
_ZK_LRECT* ZK_LRect_Set(_ZK_LRECT* out, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    *out = {left, top, right, bottom};
    return out;
}
_ZK_RGBA_U8* ZK_RGBA_U8_Set(_ZK_RGBA_U8* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    *out = {r, g, b, a};
    return out;
}
// Unpacks by shifts, so the result does not depend on the byte order of the machine: 0x80FF0000
// gives r 0, g 0, b 255, a 128. This is the packed colour layout with R in the low byte.
_ZK_RGBA_U8* ZK_RGBA_U8_Set_L(_ZK_RGBA_U8* out, uint32_t value) {
    *out = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return out;
}
_ZK_RGBA_U16* ZK_RGBA_U16_Set(_ZK_RGBA_U16* out, uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
    *out = {r, g, b, a};
    return out;
}
_ZK_RGBA_U32* ZK_RGBA_U32_Set(_ZK_RGBA_U32* out, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    *out = {r, g, b, a};
    return out;
}

// Packs the face into the upper 32 bits and the mesh into the lower 32: mesh 2 and face 3 give
// 0x0000000300000002. The mesh must pass through uint32_t first, because a negative one would
// otherwise be sign-extended and overwrite the face bits.
_ZK_FACE_INDEX ZK_FaceIndex_MF(int32_t mesh, int32_t face) {
    const uint64_t v =
        (static_cast<uint64_t>(static_cast<uint32_t>(face)) << 32) | static_cast<uint32_t>(mesh);
    return static_cast<_ZK_FACE_INDEX>(v);
}
_ZK_FACE_INDEX ZK_FaceIndex_i64(int64_t value) {
    return value;
}
// The value is taken as already packed, so its upper half counts as the face.
_ZK_FACE_INDEX ZK_FaceIndex_u64(uint64_t value) {
    return static_cast<_ZK_FACE_INDEX>(value);
}

// Conversions: N elements of From into N elements of To.
#define ZK_CONVERT(name, OutRec, InRec, To, From, N)                                               \
    OutRec* name(OutRec* out, const InRec* in) {                                                   \
        return ConvertRecord<To, From, N>(out, in);                                                \
    }

// The arguments name the target before the source, opposite to the order in the function names. N
// counts scalars over the whole record: 6 for a 3D ray, 16 for a 4x4 matrix. Where both types
// agree, the conversion is a plain copy.
ZK_CONVERT(ZK_Vec2D_F32_to_F32, _ZK_VEC2D_F32, _ZK_VEC2D_F32, float, float, 2)
ZK_CONVERT(ZK_Vec3D_F32_to_F32, _ZK_VEC3D_F32, _ZK_VEC3D_F32, float, float, 3)
ZK_CONVERT(ZK_Vec4D_F32_to_F32, _ZK_VEC4D_F32, _ZK_VEC4D_F32, float, float, 4)
ZK_CONVERT(ZK_Ray2D_F32_to_F32, _ZK_RAY2D_F32, _ZK_RAY2D_F32, float, float, 4)
ZK_CONVERT(ZK_Ray3D_F32_to_F32, _ZK_RAY3D_F32, _ZK_RAY3D_F32, float, float, 6)
ZK_CONVERT(ZK_Mat2x2_F32_to_F32, _ZK_MAT2X2_F32, _ZK_MAT2X2_F32, float, float, 4)
ZK_CONVERT(ZK_Mat3x3_F32_to_F32, _ZK_MAT3X3_F32, _ZK_MAT3X3_F32, float, float, 9)
ZK_CONVERT(ZK_Mat4x4_F32_to_F32, _ZK_MAT4X4_F32, _ZK_MAT4X4_F32, float, float, 16)
ZK_CONVERT(ZK_Vec2D_F64_to_F64, _ZK_VEC2D_F64, _ZK_VEC2D_F64, double, double, 2)
ZK_CONVERT(ZK_Vec3D_F64_to_F64, _ZK_VEC3D_F64, _ZK_VEC3D_F64, double, double, 3)
ZK_CONVERT(ZK_Vec4D_F64_to_F64, _ZK_VEC4D_F64, _ZK_VEC4D_F64, double, double, 4)
ZK_CONVERT(ZK_Ray2D_F64_to_F64, _ZK_RAY2D_F64, _ZK_RAY2D_F64, double, double, 4)
ZK_CONVERT(ZK_Ray3D_F64_to_F64, _ZK_RAY3D_F64, _ZK_RAY3D_F64, double, double, 6)
ZK_CONVERT(ZK_Mat2x2_F64_to_F64, _ZK_MAT2X2_F64, _ZK_MAT2X2_F64, double, double, 4)
ZK_CONVERT(ZK_Mat3x3_F64_to_F64, _ZK_MAT3X3_F64, _ZK_MAT3X3_F64, double, double, 9)
ZK_CONVERT(ZK_Mat4x4_F64_to_F64, _ZK_MAT4X4_F64, _ZK_MAT4X4_F64, double, double, 16)
ZK_CONVERT(ZK_Vec2D_F32_to_F64, _ZK_VEC2D_F64, _ZK_VEC2D_F32, double, float, 2)
ZK_CONVERT(ZK_Vec3D_F32_to_F64, _ZK_VEC3D_F64, _ZK_VEC3D_F32, double, float, 3)
ZK_CONVERT(ZK_Vec4D_F32_to_F64, _ZK_VEC4D_F64, _ZK_VEC4D_F32, double, float, 4)
ZK_CONVERT(ZK_Ray2D_F32_to_F64, _ZK_RAY2D_F64, _ZK_RAY2D_F32, double, float, 4)
ZK_CONVERT(ZK_Ray3D_F32_to_F64, _ZK_RAY3D_F64, _ZK_RAY3D_F32, double, float, 6)
ZK_CONVERT(ZK_MAT2X2_F32_to_F64, _ZK_MAT2X2_F64, _ZK_MAT2X2_F32, double, float, 4)
ZK_CONVERT(ZK_MAT3X3_F32_to_F64, _ZK_MAT3X3_F64, _ZK_MAT3X3_F32, double, float, 9)
ZK_CONVERT(ZK_Mat4x4_F32_to_F64, _ZK_MAT4X4_F64, _ZK_MAT4X4_F32, double, float, 16)
ZK_CONVERT(ZK_Vec2D_F64_to_F32, _ZK_VEC2D_F32, _ZK_VEC2D_F64, float, double, 2)
ZK_CONVERT(ZK_Vec3D_F64_to_F32, _ZK_VEC3D_F32, _ZK_VEC3D_F64, float, double, 3)
ZK_CONVERT(ZK_Vec4D_F64_to_F32, _ZK_VEC4D_F32, _ZK_VEC4D_F64, float, double, 4)
ZK_CONVERT(ZK_Ray2D_F64_to_F32, _ZK_RAY2D_F32, _ZK_RAY2D_F64, float, double, 4)
ZK_CONVERT(ZK_Ray3D_F64_to_F32, _ZK_RAY3D_F32, _ZK_RAY3D_F64, float, double, 6)
ZK_CONVERT(ZK_MAT2X2_F64_to_F32, _ZK_MAT2X2_F32, _ZK_MAT2X2_F64, float, double, 4)
ZK_CONVERT(ZK_MAT3X3_F64_to_F32, _ZK_MAT3X3_F32, _ZK_MAT3X3_F64, float, double, 9)
ZK_CONVERT(ZK_Mat4x4_F64_to_F32, _ZK_MAT4X4_F32, _ZK_MAT4X4_F64, float, double, 16)

#undef ZK_CONVERT

void* ZK_MAlloc(size_t size) {
    // What malloc returns for size 0 depends on the C library, so null is returned explicitly. A
    // null result therefore means either an empty request or a failed one.
    return size == 0 ? nullptr : std::malloc(size);
}
void* ZK_CAlloc(size_t count, size_t size) {
    return (count == 0 || size == 0) ? nullptr : std::calloc(count, size);
}
void ZK_MFree(void* ptr) {
    // free ignores null, so the result of an empty or failed allocation can be passed here too.
    std::free(ptr);
}

float ZK_Min_f32(float a, float b) {
    // If either argument is NaN the comparison is false and b is returned, so the order matters:
    // (NaN, 1) gives 1 but (1, NaN) gives NaN. The other minimum and maximum functions behave
    // alike.
    return a < b ? a : b;
}
double ZK_Min_f64(double a, double b) {
    return a < b ? a : b;
}
float ZK_Max_f32(float a, float b) {
    return a > b ? a : b;
}
double ZK_Max_f64(double a, double b) {
    return a > b ? a : b;
}

float ZK_LimitToRange_f32(float x, float lo, float hi) {
    // Reversed bounds are treated as the same interval the other way round: x = 12 with lo = 10
    // and hi = 0 gives 10, and x = -3 gives 0.
    if (lo > hi) return x > lo ? lo : ZK_Max_f32(hi, x);
    // A NaN in x fails the first comparison and is returned by the maximum because it is the
    // second argument, so it passes through unchanged. Exchanging the arguments would turn it into
    // lo.
    return x > hi ? hi : ZK_Max_f32(lo, x);
}
double ZK_LimitToRange_f64(double x, double lo, double hi) {
    if (lo > hi) return x > lo ? lo : ZK_Max_f64(hi, x);
    return x > hi ? hi : ZK_Max_f64(lo, x);
}

int32_t ZK_IsRoundToPowOf2(uint32_t x) {
    // The shifts copy the highest set bit into every position below it, so s becomes a run of ones
    // as long as x.
    uint32_t s = x;
    s |= s >> 1;
    s |= s >> 2;
    s |= s >> 4;
    s |= s >> 8;
    s |= s >> 16;
    // s >> 1 covers exactly the bits below the top one, and the test fails if x has any of them
    // set. For 8 it is 7 & 8 = 0, giving 1; for 10 it is 7 & 10 = 2, giving 0. Zero also gives 1.
    return (s >> 1 & x) == 0 ? 1 : 0;
}

int32_t ZK_Rand(void) {
    uint32_t state = g_randState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        // When another thread has changed the state, or the weak exchange fails spuriously, state
        // is reloaded and next is computed again, so each successful call takes its own step of
        // the sequence. Unsigned overflow wraps modulo 2^32, as the generator needs. Relaxed order
        // is enough because no other data depends on this variable.
        next = state * 214013u + 2531011u;
    } while (!g_randState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    // Bits 16 to 30 are returned, giving 0 to 32767; the low bits of such a generator repeat with
    // short periods.
    return static_cast<int32_t>((next >> 16) & 0x7FFFu);
}
void ZK_SRand(uint32_t seed) {
    // Restarts the sequence for all threads, so equal seeds repeat the same numbers only if no
    // other thread draws in between.
    g_randState.store(seed, std::memory_order_relaxed);
}

float ZK_Random_f32(float a, float b) {
    // The fraction runs from 0 to 32767 / 32768, so a can be returned and b is excluded apart from
    // rounding. A draw of 16384 between 2 and 6 gives 4. b may be less than a.
    return a + static_cast<float>(ZK_Rand()) * (1.0f / 32768.0f) * (b - a);
}
double ZK_Random_f64(double a, double b) {
    // Double precision refines the arithmetic only: there are still just 32768 different
    // fractions.
    return a + static_cast<double>(ZK_Rand()) * (1.0 / 32768.0) * (b - a);
}
uint32_t ZK_UpdateRandCounter(uint32_t* counter, uint32_t n) {
    if (n == 0) return *counter = 0; // no range to step in; avoids a division by zero
    *counter = (*counter + static_cast<uint32_t>(ZK_Rand())) % n;
    // The counter is now below n. With a counter of 5, a draw of 41 and n = 10 it becomes 46 % 10
    // = 6.
    return *counter;
}

// A handle points at the 32-bit key stored inside its record, and the key's low 16 bits hold the
// distance back to the start. With key 0x00050010 the record begins 16 bytes before the handle.
// The key is read first, so handle must not be null.
void* ZK_GetResource_(const void* handle) {
    uint32_t key;
    std::memcpy(&key, handle, sizeof(key));
    return const_cast<char*>(static_cast<const char*>(handle)) - (key & 0xFFFFu);
}
// Creates the layout that ZK_GetResource_ undoes: it clears the bytes before the key, writes the
// key and returns its address as the handle. The record needs at least distance + 4 bytes, and
// anything after the key is left as it was.
void* ZK_ZeroResource_(void* record, uint32_t key) {
    char* base = static_cast<char*>(record);
    const size_t distance = key & 0xFFFFu;
    std::memset(base, 0, distance);
    std::memcpy(base + distance, &key, sizeof(key));
    return base + distance;
}
// Null is rejected before the key is read. The comparison covers all 32 bits, so a key with the
// same distance but a different upper half is also invalid. A handle that is not null must point
// to four readable bytes.
int32_t ZK_IsInvalidHandle_(const void* handle, uint32_t key) {
    if (handle == nullptr) return 1;
    uint32_t word;
    std::memcpy(&word, handle, sizeof(word));
    return word != key ? 1 : 0;
}

} // extern "C"
