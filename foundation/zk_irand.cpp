// Hash random tables. One doubling step grows a permutation of 2^k values into
// a permutation of 2^2k values; applied to the fixed 16-entry permutation it
// gives R8, applied to R8's table R16, and applied on every call to R16's table
// R32. Every member of every width is the same template instantiated three
// times.
#include "foundation/zk_irand.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "foundation/zk_irand_internal.h"

namespace {

// A permutation hash of all U values, with copies scaled to [0, 1).
template <class U>
struct HashTable {
    // 256 entries for uint8_t and 65536 for uint16_t: one for each value of U, so an index of type
    // U cannot leave the table.
    static constexpr size_t kSize = size_t{1} << (8 * sizeof(U));
    U raw[kSize];
    float f32[kSize];
    double f64[kSize];
};

// Both tables have static storage, so they read as zeros until the initializers have run. The
// 16-bit one takes 65536 * (2 + 4 + 8) = 917504 bytes.
HashTable<uint8_t> g_table8;
HashTable<uint16_t> g_table16;

// One flag per table, so the 8-bit table can be filled alone and the 16-bit one later.
std::once_flag g_once8;
std::once_flag g_once16;

// The doubling step on a permutation table of 2^K entries at the 2K-bit value
// x. Unsigned 32-bit arithmetic; only the low K bits of each index matter.
template <unsigned K, class T>
uint32_t DoublingStep(const T* table, uint32_t x) {
    constexpr uint32_t mask = (uint32_t{1} << K) - 1;
    // The step can be undone, which makes the result a permutation again. For a fixed lo, hi is
    // multiplied by the odd number 2 * table[lo] + 1, which is invertible modulo 2^K. Going back,
    // the low result and b yield table[hi] and so hi, then b and hi yield table[lo] and so lo.
    // This needs the odd factors and a table without duplicates.
    const uint32_t hi = (x >> K) & mask;
    const uint32_t lo = x & mask;
    // Trace for K = 4, x = 0 with the 16-entry table: table[0] = 13, so b = table[13] = 15. Then
    // 15 + 31 * 13 = 418, 418 & 15 = 2 and table[2] = 14, which gives 0xFE = 254. For K = 16 the
    // products can pass 2^32. The wrap does no harm, since the mask keeps only low bits.
    const uint32_t b = table[(hi + (2 * hi + 1) * table[lo]) & mask];
    return (b << K) | table[(b + (2 * b + 1) * table[hi]) & mask];
}

// The largest float below 1: a 32-bit hash rounded to float can reach 1.0.
constexpr float kBelowOneF32 = 0x1.fffffep-1f;

// The hash of one width: the raw value and the value scaled to [0, 1).
template <int W>
struct Hash;

// The 8- and 16-bit hashes are one table read.
template <class Unsigned, class Signed, const HashTable<Unsigned>& T>
struct TableHash {
    using U = Unsigned;
    using S = Signed;
    // T is a template argument, so the table is bound at compile time. These reads do not check
    // that the table has been filled.
    static U Raw(U x) { return T.raw[x]; }
    static float F32(U x) { return T.f32[x]; }
    static double F64(U x) { return T.f64[x]; }
};

// The signed type beside the unsigned one serves the integer ranges of RangeS.
template <>
struct Hash<8> : TableHash<uint8_t, int8_t, g_table8> {};
template <>
struct Hash<16> : TableHash<uint16_t, int16_t, g_table16> {};

template <>
struct Hash<32> {
    using U = uint32_t;
    using S = int32_t;
    // A 32-bit table would need 2^32 entries, so the value is computed with four reads of the
    // 16-bit table. That table must therefore be filled before any 32-bit member is used.
    static U Raw(U x) { return DoublingStep<16>(g_table16.raw, x); }
    // Floats just below 2^32 are 256 apart, so raw values from 0xFFFFFF80 up round to 2^32 and
    // would scale to exactly 1.0. The minimum keeps the result below 1. The narrower widths need
    // no such limit: 65535 / 65536 is exact in a float.
    static float F32(U x) { return std::min(static_cast<float>(Raw(x)) * 0x1p-32f, kBelowOneF32); }
    // A double holds 32 bits exactly, so the largest result is 1 - 2^-32 and no limit is needed.
    static double F64(U x) { return static_cast<double>(Raw(x)) * 0x1p-32; }
};

// Fills a table from its doubling step; the scale is 2^-bits, exact in both
// precisions.
template <class U, class Step>
void FillTable(HashTable<U>& t, Step step, float scaleF32, double scaleF64) {
    // The counter is wider than U on purpose: a uint8_t counter would wrap from 255 to 0 and the
    // loop would not end.
    for (size_t i = 0; i < HashTable<U>::kSize; ++i) {
        t.raw[i] = step(static_cast<U>(i));
        // The scaled copies are taken from the raw entry just stored, so the three arrays agree at
        // each index. A raw value has at most 16 bits and fits the float's 24-bit significand
        // without rounding.
        t.f32[i] = static_cast<float>(t.raw[i]) * scaleF32;
        t.f64[i] = static_cast<double>(t.raw[i]) * scaleF64;
    }
}

template <int W>
using UOf = typename Hash<W>::U;
template <int W>
using SOf = typename Hash<W>::S;

// The multi-input hash of x[0] ... x[n] without its final R: returns the value
// the last R is applied to (x[0] itself for a single input), so the caller can
// take the raw hash or a scaled one from the tables.
template <int W>
UOf<W> LastArgument(const UOf<W>* x, uint32_t n) {
    using U = UOf<W>;
    // n is the index of the last input, not the count, so x must hold n + 1 values. With n = 0 the
    // caller's final R makes the result equal to the one-input hash.
    if (n == 0) return x[0];
    U h = Hash<W>::Raw(x[0]);
    U sum = 0;
    for (uint32_t i = 1; i <= n; ++i) {
        // Widened to uint32_t so that the product wraps as unsigned. In 16-bit operands promoted
        // to int, 131071 * 65535 would overflow a signed integer.
        const uint32_t xi = x[i];
        // Each input is folded in with the same odd-factor mix as in DoublingStep, so the order of
        // the inputs matters. In 8 bits for x = {0, 0}: R8(0) = 254, then h = R8(0 + 1 * 254) =
        // 248, the sum stays 0, and the caller's last R8(248) = 61 is the two-input hash.
        h = Hash<W>::Raw(static_cast<U>(xi + (2 * xi + 1) * h));
        sum = static_cast<U>(sum + xi);
    }
    // The sum leaves out x[0], which enters only through h. Both terms wrap in the width of U.
    return static_cast<U>(sum + h);
}

// What a member returns, from the argument of its last R.
template <int W>
struct Finish {
    // These have one signature per result type, so Tensor can take any of them as its finish
    // pointer.
    static UOf<W> Raw(UOf<W> a) { return Hash<W>::Raw(a); }
    static float F32(UOf<W> a) { return Hash<W>::F32(a); }
    static double F64(UOf<W> a) { return Hash<W>::F64(a); }
    // The one-axis float tensors: the raw hash as a number, not scaled.
    static float RawF32(UOf<W> a) { return static_cast<float>(Hash<W>::Raw(a)); }
    // A raw value of 254 comes back as 254.0 here, where F64 in 8 bits would give 254 / 256.
    static double RawF64(UOf<W> a) { return static_cast<double>(Hash<W>::Raw(a)); }
};

// min(a, b) + raw mod |b - a|, wrapping in the width; a when a = b.
template <int W>
SOf<W> RangeS(UOf<W> raw, SOf<W> a, SOf<W> b) {
    using U = UOf<W>;
    using S = SOf<W>;
    // Equal bounds must leave here: the span would be 0 and the remainder below would divide by
    // zero.
    if (a == b) return a;
    const S lo = a < b ? a : b;
    const S hi = a < b ? b : a;
    // Subtracted as unsigned because the distance may not fit the signed type: in 8 bits, -128 to
    // 127 gives a span of 255.
    const U span = static_cast<U>(static_cast<U>(hi) - static_cast<U>(lo));
    // The larger bound is not reached, and swapping a and b changes nothing. In 8 bits with a =
    // 10, b = -5 and raw = 254: the span is 15, 254 % 15 = 14, and -5 + 14 = 9.
    return static_cast<S>(static_cast<U>(static_cast<U>(lo) + raw % span));
}

template <int W>
UOf<W> NextSeed(std::atomic<UOf<W>>& seed) {
    // fetch_add returns the old value, so 1 is added again to get the value now stored. After a
    // seed of s is set, the next call hashes s + 1. The cast wraps the width, so an 8-bit seed
    // goes from 255 to 0. Relaxed order is enough: the increment is atomic, so concurrent calls
    // get successive values, and no other data depends on it.
    return static_cast<UOf<W>>(seed.fetch_add(1, std::memory_order_relaxed) + 1);
}

// Fills out[N^D] with the D-input hash of every point of the lattice whose
// coordinates come point by point in pts (pts[i * D + d]: axis d of point i);
// the first axis runs fastest.
template <int W, int N, int D, class Out>
Out* Tensor(Out* out, const UOf<W> (&pts)[N * D], Out (*finish)(UOf<W>)) {
    // N^D points, from 2 for the smallest shape up to 3^4 = 81.
    int count = 1;
    for (int d = 0; d < D; ++d) count *= N;
    for (int e = 0; e < count; ++e) {
        UOf<W> x[D];
        // The digits of e in base N choose the point for each axis, lowest digit first. For N = 2,
        // D = 3 and e = 5 the digits are 1, 0, 1, so x = {pts[3], pts[1], pts[5]}: axis 0 of point
        // 1, axis 1 of point 0, axis 2 of point 1.
        int r = e;
        for (int d = 0; d < D; ++d) {
            x[d] = pts[(r % N) * D + d];
            r /= N;
        }
        // D - 1 is the index of the last coordinate. For D = 1 LastArgument hands x[0] straight
        // through, so each element is the one-input hash of its coordinate.
        out[e] = finish(LastArgument<W>(x, D - 1));
    }
    return out;
}

} // namespace

extern "C" {

// Holds each of 0 ... 15 exactly once. A duplicate here would break the permutation property of
// the 8-bit table and, through it, of the 16- and 32-bit hashes.
const uint8_t p_ZK_iRand_f_List[16] = {13, 6, 14, 3, 8, 4, 7, 1, 12, 9, 0, 10, 5, 15, 2, 11};

// These addresses are fixed and stay valid for the whole run, but the entries behind them are
// zeros until the matching initializer has run.
const uint8_t* const p_ZK_iRand_8_List_u8 = g_table8.raw;
const float* const p_ZK_iRand_8_List_f32 = g_table8.f32;
const double* const p_ZK_iRand_8_List_f64 = g_table8.f64;
const uint16_t* const p_ZK_iRand_16_List_u16 = g_table16.raw;
const float* const p_ZK_iRand_16_List_f32 = g_table16.f32;
const double* const p_ZK_iRand_16_List_f64 = g_table16.f64;

uint8_t ZK_iRand__1_fxf(uint8_t x) {
    // Needs no initialization, as it reads only the constant 16-entry table. The two 4-bit halves
    // fill the byte, so the cast loses nothing.
    return static_cast<uint8_t>(DoublingStep<4>(p_ZK_iRand_f_List, x));
}
uint16_t ZK_iRand__1_ffxff(uint16_t x) {
    // Reads the 8-bit table, so that one must be filled first. On a table of zeros the step would
    // return 0 for any x.
    return static_cast<uint16_t>(DoublingStep<8>(g_table8.raw, x));
}

void ZK_iRand__8_Initialize(void) {
    // The scale is 1 / 256. call_once makes repeated calls cheap, and a thread that arrives during
    // the fill waits until it is complete.
    std::call_once(g_once8, [] { FillTable(g_table8, ZK_iRand__1_fxf, 0.00390625f, 0.00390625); });
}

void ZK_iRand__16_Initialize(void) {
    // Must come first: the fill below computes its entries from the 8-bit table, and the once flag
    // would keep a wrong result for good.
    ZK_iRand__8_Initialize();
    std::call_once(g_once16, [] {
        // Both literals stand for 2^-16. The shorter float one still rounds to exactly that power
        // of two.
        FillTable(g_table16, ZK_iRand__1_ffxff, 0.000015258789f, 0.0000152587890625);
    });
}

void ZK_iRand_Initialize(void) {
    // Filling the 16-bit table fills the 8-bit one on the way, and the 32-bit hash has no table of
    // its own, so this one call prepares the three widths.
    ZK_iRand__16_Initialize();
}

// Parameter and argument lists of the tensor members: K coordinates.
#define ZK_P2(U) U c0, U c1
// Each list extends a shorter one, so the coordinates keep the names c0, c1, ... in order.
#define ZK_P3(U) ZK_P2(U), U c2
#define ZK_P4(U) ZK_P3(U), U c3
#define ZK_P6(U) ZK_P4(U), U c4, U c5
#define ZK_P8(U) ZK_P6(U), U c6, U c7
#define ZK_P9(U) ZK_P8(U), U c8
#define ZK_P12(U) ZK_P9(U), U c9, U c10, U c11
// The matching argument lists, which must use the same names as the parameter lists. A tensor
// shape needs K = N * D coordinates, for example 3 * 4 = 12 for 3x3x3x3. With a smaller K the
// braced list would still compile and leave the last coordinates at zero.
#define ZK_A2 c0, c1
#define ZK_A3 ZK_A2, c2
#define ZK_A4 ZK_A3, c3
#define ZK_A6 ZK_A4, c4, c5
#define ZK_A8 ZK_A6, c6, c7
#define ZK_A9 ZK_A8, c8
#define ZK_A12 ZK_A9, c9, c10, c11

// The three types of one tensor shape; FinishF32/FinishF64 name the float
// finishers.
#define ZK_IRAND_TENSOR(W, shape, N, D, K, FinishF32, FinishF64)                                   \
    uint##W##_t* ZK_iRand##W##_Tensor_##shape##_u##W(uint##W##_t* out, ZK_P##K(uint##W##_t)) {     \
        return Tensor<W, N, D>(out, {ZK_A##K}, &Finish<W>::Raw);                                   \
    }                                                                                              \
    float* ZK_iRand##W##_Tensor_##shape##_f32(float* out, ZK_P##K(uint##W##_t)) {                  \
        return Tensor<W, N, D>(out, {ZK_A##K}, &Finish<W>::FinishF32);                             \
    }                                                                                              \
    double* ZK_iRand##W##_Tensor_##shape##_f64(double* out, ZK_P##K(uint##W##_t)) {                \
        return Tensor<W, N, D>(out, {ZK_A##K}, &Finish<W>::FinishF64);                             \
    }

// A sequential member with its seed and the seed's companions.
#define ZK_IRAND_SEQUENTIAL(W, form, T, params, body)                                              \
    static std::atomic<uint##W##_t> ____ZK_iRand##W##_##form##____Seed{0};                         \
    T ZK_iRand##W##_##form(params) {                                                               \
        const uint##W##_t s = NextSeed<W>(____ZK_iRand##W##_##form##____Seed);                     \
        return body;                                                                               \
    }                                                                                              \
    uint##W##_t ZK_iRand##W##_##form##____GetSeed(void) {                                          \
        return ____ZK_iRand##W##_##form##____Seed.load(std::memory_order_relaxed);                 \
    }                                                                                              \
    void ZK_iRand##W##_##form##____SetSeed(uint##W##_t seed) {                                     \
        ____ZK_iRand##W##_##form##____Seed.store(seed, std::memory_order_relaxed);                 \
    }

// A plain comma inside a macro argument would split it in two. This name is replaced only after
// the arguments have been separated, so a two-parameter list can travel as the single argument
// params.
#define ZK_COMMA ,

// Every member of one width.
#define ZK_IRAND_MEMBERS(W)                                                                        \
    uint##W##_t ZK_iRand##W##_1i_u##W(uint##W##_t x) {                                             \
        return Hash<W>::Raw(x);                                                                    \
    }                                                                                              \
    float ZK_iRand##W##_1i_f32(uint##W##_t x) {                                                    \
        return Hash<W>::F32(x);                                                                    \
    }                                                                                              \
    double ZK_iRand##W##_1i_f64(uint##W##_t x) {                                                   \
        return Hash<W>::F64(x);                                                                    \
    }                                                                                              \
                                                                                                   \
    uint##W##_t ZK_iRand##W##_2i_u##W(uint##W##_t x0, uint##W##_t x1) {                            \
        const uint##W##_t x[] = {x0, x1};                                                          \
        return Hash<W>::Raw(LastArgument<W>(x, 1));                                                \
    }                                                                                              \
    float ZK_iRand##W##_2i_f32(uint##W##_t x0, uint##W##_t x1) {                                   \
        const uint##W##_t x[] = {x0, x1};                                                          \
        return Hash<W>::F32(LastArgument<W>(x, 1));                                                \
    }                                                                                              \
    double ZK_iRand##W##_2i_f64(uint##W##_t x0, uint##W##_t x1) {                                  \
        const uint##W##_t x[] = {x0, x1};                                                          \
        return Hash<W>::F64(LastArgument<W>(x, 1));                                                \
    }                                                                                              \
    uint##W##_t ZK_iRand##W##_3i_u##W(uint##W##_t x0, uint##W##_t x1, uint##W##_t x2) {            \
        const uint##W##_t x[] = {x0, x1, x2};                                                      \
        return Hash<W>::Raw(LastArgument<W>(x, 2));                                                \
    }                                                                                              \
    float ZK_iRand##W##_3i_f32(uint##W##_t x0, uint##W##_t x1, uint##W##_t x2) {                   \
        const uint##W##_t x[] = {x0, x1, x2};                                                      \
        return Hash<W>::F32(LastArgument<W>(x, 2));                                                \
    }                                                                                              \
    double ZK_iRand##W##_3i_f64(uint##W##_t x0, uint##W##_t x1, uint##W##_t x2) {                  \
        const uint##W##_t x[] = {x0, x1, x2};                                                      \
        return Hash<W>::F64(LastArgument<W>(x, 2));                                                \
    }                                                                                              \
    uint##W##_t ZK_iRand##W##_4i_u##W(uint##W##_t x0, uint##W##_t x1, uint##W##_t x2,              \
                                      uint##W##_t x3) {                                            \
        const uint##W##_t x[] = {x0, x1, x2, x3};                                                  \
        return Hash<W>::Raw(LastArgument<W>(x, 3));                                                \
    }                                                                                              \
    float ZK_iRand##W##_4i_f32(uint##W##_t x0, uint##W##_t x1, uint##W##_t x2, uint##W##_t x3) {   \
        const uint##W##_t x[] = {x0, x1, x2, x3};                                                  \
        return Hash<W>::F32(LastArgument<W>(x, 3));                                                \
    }                                                                                              \
    double ZK_iRand##W##_4i_f64(uint##W##_t x0, uint##W##_t x1, uint##W##_t x2, uint##W##_t x3) {  \
        const uint##W##_t x[] = {x0, x1, x2, x3};                                                  \
        return Hash<W>::F64(LastArgument<W>(x, 3));                                                \
    }                                                                                              \
    uint##W##_t ZK_iRand##W##_Xi_u##W(const uint##W##_t* x, uint32_t n) {                          \
        return Hash<W>::Raw(LastArgument<W>(x, n));                                                \
    }                                                                                              \
    float ZK_iRand##W##_Xi_f32(const uint##W##_t* x, uint32_t n) {                                 \
        return Hash<W>::F32(LastArgument<W>(x, n));                                                \
    }                                                                                              \
    double ZK_iRand##W##_Xi_f64(const uint##W##_t* x, uint32_t n) {                                \
        return Hash<W>::F64(LastArgument<W>(x, n));                                                \
    }                                                                                              \
                                                                                                   \
    ZK_IRAND_SEQUENTIAL(W, 0i_u##W, uint##W##_t, void, Hash<W>::Raw(s))                            \
    ZK_IRAND_SEQUENTIAL(W, 0i_f32, float, void, Hash<W>::F32(s))                                   \
    ZK_IRAND_SEQUENTIAL(W, 0i_f64, double, void, Hash<W>::F64(s))                                  \
    ZK_IRAND_SEQUENTIAL(W, 0i_a2b_s##W, int##W##_t, int##W##_t a ZK_COMMA int##W##_t b,            \
                        RangeS<W>(Hash<W>::Raw(s), a, b))                                          \
    ZK_IRAND_SEQUENTIAL(W, 0i_a2b_f32, float, float a ZK_COMMA float b,                            \
                        a + (b - a) * Hash<W>::F32(s))                                             \
    ZK_IRAND_SEQUENTIAL(W, 0i_a2b_f64, double, double a ZK_COMMA double b,                         \
                        a + (b - a) * Hash<W>::F64(s))                                             \
                                                                                                   \
    int##W##_t ZK_iRand##W##_1i_a2b_s##W(uint##W##_t x, int##W##_t a, int##W##_t b) {              \
        return RangeS<W>(Hash<W>::Raw(x), a, b);                                                   \
    }                                                                                              \
    float ZK_iRand##W##_1i_a2b_f32(uint##W##_t x, float a, float b) {                              \
        return a + (b - a) * Hash<W>::F32(x);                                                      \
    }                                                                                              \
    double ZK_iRand##W##_1i_a2b_f64(uint##W##_t x, double a, double b) {                           \
        return a + (b - a) * Hash<W>::F64(x);                                                      \
    }                                                                                              \
                                                                                                   \
    ZK_IRAND_TENSOR(W, 2, 2, 1, 2, RawF32, RawF64)                                                 \
    ZK_IRAND_TENSOR(W, 2x2, 2, 2, 4, F32, F64)                                                     \
    ZK_IRAND_TENSOR(W, 2x2x2, 2, 3, 6, F32, F64)                                                   \
    ZK_IRAND_TENSOR(W, 2x2x2x2, 2, 4, 8, F32, F64)                                                 \
    ZK_IRAND_TENSOR(W, 3, 3, 1, 3, RawF32, RawF64)                                                 \
    ZK_IRAND_TENSOR(W, 3x3, 3, 2, 6, F32, F64)                                                     \
    ZK_IRAND_TENSOR(W, 3x3x3, 3, 3, 9, F32, F64)                                                   \
    ZK_IRAND_TENSOR(W, 3x3x3x3, 3, 4, 12, F32, F64)

// Each expansion defines the full set for one width. Each sequential member gets a seed of its own
// that starts at 0, so calls to one do not advance another, and the first call hashes 1. In 8 bits
// R8(1) = 112, so the first u8 value is 112 and the first f32 value is 112 / 256 = 0.4375. The
// floating a2b forms start at a and move towards b, so swapping the bounds mirrors the result,
// unlike the integer form.
ZK_IRAND_MEMBERS(8)
ZK_IRAND_MEMBERS(16)
ZK_IRAND_MEMBERS(32)

} // extern "C"
