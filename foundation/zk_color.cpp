// Colour conversions, interpolation and channel selection. One template per
// operation, instantiated for every colour record; the C functions are thin
// wrappers over them.
#include "foundation/zk_color.h"

#include <array>
#include <cstring>
#include <limits>
#include <type_traits>

#include "foundation/zk_color_internal.h"

namespace {

// The channel type and count of each colour record.
template <class Rec>
struct Traits;
// The size check is what lets Load and Store find channel i at byte i * sizeof(C); a record with
// padding would fail to compile here instead of being read at wrong offsets.
#define ZK_CLR_TRAITS(Rec, Ch, N)                                                                  \
    template <>                                                                                    \
    struct Traits<Rec> {                                                                           \
        using C = Ch;                                                                              \
        static constexpr int n = N;                                                                \
        static_assert(sizeof(Rec) == N * sizeof(Ch), "colour records have no gaps");               \
    };
ZK_CLR_TRAITS(_ZK_RGB_U8, uint8_t, 3)
ZK_CLR_TRAITS(_ZK_RGBA_U8, uint8_t, 4)
ZK_CLR_TRAITS(_ZK_RGB_U16, uint16_t, 3)
ZK_CLR_TRAITS(_ZK_RGBA_U16, uint16_t, 4)
ZK_CLR_TRAITS(_ZK_RGB_U32, uint32_t, 3)
ZK_CLR_TRAITS(_ZK_RGBA_U32, uint32_t, 4)
ZK_CLR_TRAITS(_ZK_VEC3D_F32, float, 3)
ZK_CLR_TRAITS(_ZK_VEC4D_F32, float, 4)
ZK_CLR_TRAITS(_ZK_VEC3D_F64, double, 3)
ZK_CLR_TRAITS(_ZK_VEC4D_F64, double, 4)
#undef ZK_CLR_TRAITS

template <class Rec>
using ChOf = typename Traits<Rec>::C;
// Four slots whatever the record, so RGB and RGBA share the same code. For a three-channel record
// the fourth slot is a zero filler, not an alpha, and Store does not write it.
template <class Rec>
using Channels = std::array<ChOf<Rec>, 4>;

// Channel by channel, so each is one load or store of its own width (a single
// copy of a 3-byte record into a 4-byte array stalls store forwarding).
template <class Rec>
Channels<Rec> Load(const Rec* rec) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(rec);
    // Value-initialised, so slot 3 of an RGB record reads as 0 rather than as garbage.
    Channels<Rec> c{};
    for (int i = 0; i < Traits<Rec>::n; ++i)
        std::memcpy(&c[i], bytes + i * sizeof(ChOf<Rec>), sizeof(ChOf<Rec>));
    return c;
}

// Writes as many channels as the record has and hands out back, which the C wrappers return.
// Callers below load their inputs in full before coming here, so out may point to the same record
// as an input.
template <class Rec>
Rec* Store(Rec* out, const Channels<Rec>& c) {
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    for (int i = 0; i < Traits<Rec>::n; ++i)
        std::memcpy(bytes + i * sizeof(ChOf<Rec>), &c[i], sizeof(ChOf<Rec>));
    return out;
}

// The value that stands for a fully saturated channel: 1 for floating types, the type's maximum
// for integers (255, 65535 or 4294967295).
template <class C>
constexpr C FullScale() {
    if constexpr (std::is_floating_point_v<C>) {
        return C(1);
    } else {
        return std::numeric_limits<C>::max();
    }
}

// Float to an integer channel: below 0 and NaN give 0, at or above 1 gives
// full scale, anything else is truncated after the factor.
template <class C, class F>
C FloatToChannel(F v, F factor) {
    // Written as a negated comparison because every comparison with NaN is false; v < 0 would let
    // NaN through to the cast, which is undefined for it.
    if (!(v >= F(0))) return 0;
    // Exactly 1 goes on to the product below. Each factor passed in lies just under a power of
    // two, so 1 still truncates to full scale: 255.99998 becomes 255.
    if (v > F(1)) return FullScale<C>();
    return static_cast<C>(v * factor);
}

// One channel converted from type From to type To.
template <class To, class From>
To Channel(From v) {
    // Picks the scalar C function for the type pair at compile time, so records and single values
    // follow the same rules. Those functions are defined further down and must be declared by the
    // included header. A new channel type needs a line in each branch, since an unlisted pair
    // would reach the end without a return.
    if constexpr (std::is_same_v<To, From>) {
        return v;
    } else if constexpr (std::is_same_v<From, uint8_t>) {
        if constexpr (std::is_same_v<To, uint16_t>) return ZK_Clr_X_U8_to_X_U16(v);
        if constexpr (std::is_same_v<To, uint32_t>) return ZK_Clr_X_U8_to_X_U32(v);
        if constexpr (std::is_same_v<To, float>) return ZK_Clr_X_U8_to_X_F32(v);
        if constexpr (std::is_same_v<To, double>) return ZK_Clr_X_U8_to_X_F64(v);
    } else if constexpr (std::is_same_v<From, uint16_t>) {
        if constexpr (std::is_same_v<To, uint8_t>) return ZK_Clr_X_U16_to_X_U8(v);
        if constexpr (std::is_same_v<To, uint32_t>) return ZK_Clr_X_U16_to_X_U32(v);
        if constexpr (std::is_same_v<To, float>) return ZK_Clr_X_U16_to_X_F32(v);
        if constexpr (std::is_same_v<To, double>) return ZK_Clr_X_U16_to_X_F64(v);
    } else if constexpr (std::is_same_v<From, uint32_t>) {
        if constexpr (std::is_same_v<To, uint8_t>) return ZK_Clr_X_U32_to_X_U8(v);
        if constexpr (std::is_same_v<To, uint16_t>) return ZK_Clr_X_U32_to_X_U16(v);
        if constexpr (std::is_same_v<To, float>) return ZK_Clr_X_U32_to_X_F32(v);
        if constexpr (std::is_same_v<To, double>) return ZK_Clr_X_U32_to_X_F64(v);
    } else if constexpr (std::is_same_v<From, float>) {
        if constexpr (std::is_same_v<To, uint8_t>) return ZK_Clr_X_F32_to_X_U8(v);
        if constexpr (std::is_same_v<To, uint16_t>) return ZK_Clr_X_F32_to_X_U16(v);
        if constexpr (std::is_same_v<To, uint32_t>) return ZK_Clr_X_F32_to_X_U32(v);
        if constexpr (std::is_same_v<To, double>) return ZK_Clr_X_F32_to_X_F64(v);
    } else if constexpr (std::is_same_v<From, double>) {
        if constexpr (std::is_same_v<To, uint8_t>) return ZK_Clr_X_F64_to_X_U8(v);
        if constexpr (std::is_same_v<To, uint16_t>) return ZK_Clr_X_F64_to_X_U16(v);
        if constexpr (std::is_same_v<To, uint32_t>) return ZK_Clr_X_F64_to_X_U32(v);
        if constexpr (std::is_same_v<To, float>) return ZK_Clr_X_F64_to_X_F32(v);
    }
}

// Converts the first `count` channels of in into out's channel type.
template <class OutRec, class InRec>
Channels<OutRec> ConvertChannels(const Channels<InRec>& in, int count) {
    // Slots from count on stay 0; ConvertA and the three-channel ToULong then put the alpha there.
    Channels<OutRec> out{};
    for (int i = 0; i < count; ++i) out[i] = Channel<ChOf<OutRec>>(in[i]);
    return out;
}

// Same channel count (or RGBA to RGB).
template <class OutRec, class InRec>
OutRec* Convert(OutRec* out, const InRec* in) {
    // The count comes from the target, so RGBA to RGB drops the alpha. RGB to RGBA must go through
    // ConvertA instead: here the alpha would be converted from the zero filler.
    return Store(out, ConvertChannels<OutRec, InRec>(Load(in), Traits<OutRec>::n));
}

// RGB to RGBA with the alpha in the target's channel type.
template <class OutRec, class InRec>
OutRec* ConvertA(OutRec* out, const InRec* in, ChOf<OutRec> alpha) {
    // Three channels are converted even though the target has four. The alpha is stored as given,
    // with no scaling.
    Channels<OutRec> c = ConvertChannels<OutRec, InRec>(Load(in), 3);
    c[3] = alpha;
    return Store(out, c);
}

// Channel 0 goes to the lowest byte and alpha to the highest: {0x11, 0x22, 0x33, 0x44} gives
// 0x44332211. Each byte is widened before its shift, because shifting a promoted int by 24 could
// run into the sign bit.
uint32_t Pack(const Channels<_ZK_RGBA_U8>& c) {
    return uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16 | uint32_t{c[3]} << 24;
}

// The inverse of Pack; each cast keeps the low 8 bits of the shifted word.
Channels<_ZK_RGBA_U8> Unpack(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// For three-channel records. The alpha is already 8 bits wide, whatever the channel type of the
// input.
template <class InRec>
uint32_t ToULong(const InRec* in, uint8_t alpha) {
    Channels<_ZK_RGBA_U8> c = ConvertChannels<_ZK_RGBA_U8, InRec>(Load(in), 3);
    c[3] = alpha;
    return Pack(c);
}

// For four-channel records, whose own alpha is converted to 8 bits like the colours. An RGB record
// passed here would pack an alpha of 0.
template <class InRec>
uint32_t ToULong(const InRec* in) {
    return Pack(ConvertChannels<_ZK_RGBA_U8, InRec>(Load(in), 4));
}

// Treats the word as an RGBA_U8 colour. A three-channel target loses the top byte; a four-channel
// one gets it scaled like the rest.
template <class OutRec>
OutRec* FromULong(OutRec* out, uint32_t v) {
    return Store(out, ConvertChannels<OutRec, _ZK_RGBA_U8>(Unpack(v), Traits<OutRec>::n));
}

// A float result truncated into an integer channel, limited to its range
// (NaN gives 0): 32-bit channels near full scale round to 2^32 in float.
template <class C>
C TruncToChannel(float v) {
    // Gives 256, 65536 or 4294967296. For 32 bits the maximum already rounds to 2^32 as a float
    // and adding 1 leaves it there, so the test below still stops the first value that no longer
    // fits. A result such as 255.7 is under the limit and truncates to 255.
    constexpr float limit = float(std::numeric_limits<C>::max()) + 1.0f;
    if (!(v >= 0.0f)) return 0;
    if (v >= limit) return std::numeric_limits<C>::max();
    return static_cast<C>(v);
}

// The factor an integer interpolation scales by before truncating.
template <class C>
constexpr float LerpFactor() {
    // Raises a result slightly so that truncation does not lose full scale to a small rounding
    // error: 255 becomes 255.99998 and still truncates to 255. At 16 bits the full-scale product
    // can round up to 65536, which TruncToChannel limits to 65535.
    if constexpr (std::is_same_v<C, uint8_t>) return 1.0039215087890625f;
    if constexpr (std::is_same_v<C, uint16_t>) return 1.0000152587890625f;
    return 1.0f;
}

// Meant for integer channels, as each result is truncated. t is not limited to 0 ... 1: outside it
// the line is extended and TruncToChannel cuts the result to the channel's range, so 200 to 100 at
// t = -1 gives 300 and is stored as 255. A NaN t gives 0.
template <class Rec>
Channels<Rec> LerpChannels(const Channels<Rec>& a, const Channels<Rec>& b, float t) {
    using C = ChOf<Rec>;
    Channels<Rec> out{};
    for (int i = 0; i < Traits<Rec>::n; ++i) {
        // Converted before subtracting, so that the difference is negative when b is below a;
        // unsigned 32-bit channels would wrap around.
        const float fa = float(a[i]), fb = float(b[i]);
        // From 0 to 255 at t = 0.7 the sum is 178.5, the factor makes it about 179.2, and 179 is
        // stored.
        out[i] = TruncToChannel<C>((fa + (fb - fa) * t) * LerpFactor<C>());
    }
    return out;
}

// Both ends are loaded before the store, so out may be a or b.
template <class Rec>
Rec* Lerp(Rec* out, const Rec* a, const Rec* b, float t) {
    return Store(out, LerpChannels<Rec>(Load(a), Load(b), t));
}

// Bilinear interpolation: single precision and truncation for integer
// channels, the channel's own precision for floats.
template <class Rec>
Rec* Lerp4(Rec* out, const Rec* c00, const Rec* c10, const Rec* c01, const Rec* c11, float tx,
           float ty) {
    using C = ChOf<Rec>;
    using F = std::conditional_t<std::is_same_v<C, double>, double, float>;
    // The first digit of a corner name follows tx and the second follows ty. All four corners are
    // copied before anything is written, so out may be one of them.
    const Channels<Rec> a = Load(c00), b = Load(c10), c = Load(c01), d = Load(c11);
    const F sx = tx, sy = ty;
    Channels<Rec> r{};
    for (int i = 0; i < Traits<Rec>::n; ++i) {
        // Two steps along tx, then one along ty. With corners 0, 100, 100 and 200 and both weights
        // 0.5, top is 50, bottom is 150 and v is 100.
        const F top = F(a[i]) + (F(b[i]) - F(a[i])) * sx;
        const F bottom = F(c[i]) + (F(d[i]) - F(c[i])) * sx;
        const F v = top + (bottom - top) * sy;
        if constexpr (std::is_floating_point_v<C>) {
            // Floating channels are stored as computed: no factor and no limiting, so values
            // beyond 0 ... 1 survive.
            r[i] = v;
        } else {
            r[i] = TruncToChannel<C>(v * LerpFactor<C>());
        }
    }
    return Store(out, r);
}

// The value of a selector constant 0 ... 0xFFFE in a channel type.
template <class C>
C SelectorConstant(uint32_t v) {
    // Scales a 16-bit constant to the channel: 0x8000 becomes 0x80, 0x8000, 0x80000000 or about
    // 0.5. In 32 bits a shift cannot reach full scale, as 0xFFFE gives 0xFFFE0000, so Select
    // answers ZK_CLR_SEL_FULL through FullScale. There is no branch for double, and no selector
    // function below is made for the F64 records.
    if constexpr (std::is_same_v<C, uint8_t>) return C(v >> 8);
    if constexpr (std::is_same_v<C, uint16_t>) return C(v);
    if constexpr (std::is_same_v<C, uint32_t>) return v << 16;
    if constexpr (std::is_same_v<C, float>) return float(v) * (1.0f / 65535.0f);
}

// For unsigned channels the complement equals the maximum minus v: 0x30 gives 0xCF in 8 bits. The
// cast is needed because ~ works on a promoted int for the narrow types. Floating values are not
// limited, so 1.5 gives -0.5.
template <class C>
C Invert(C v) {
    if constexpr (std::is_floating_point_v<C>) {
        return C(1) - v;
    } else {
        return C(~v);
    }
}

// Resolves one selector, testing in turn for a constant, full scale, a channel and an inverted
// channel. A selector that matches none of them gives 0 rather than an error.
template <class Rec>
ChOf<Rec> Select(const Channels<Rec>& c, uint32_t sel) {
    using C = ChOf<Rec>;
    constexpr uint32_t n = Traits<Rec>::n;
    if (sel < ZK_CLR_SEL_FULL) return SelectorConstant<C>(sel);
    if (sel == ZK_CLR_SEL_FULL) return FullScale<C>();
    // One unsigned comparison checks both ends of the range: a selector below the base wraps to a
    // huge number and fails the test.
    if (sel - ZK_CLR_SEL_CHANNEL < 4) {
        const uint32_t i = sel - ZK_CLR_SEL_CHANNEL;
        // A channel the record lacks, such as the alpha of an RGB colour, reads as full scale,
        // that is opaque. Without the test against n the zero filler from Load would be returned.
        return i < n ? c[i] : FullScale<C>();
    }
    if (sel - ZK_CLR_SEL_INVERTED < 4) {
        const uint32_t i = sel - ZK_CLR_SEL_INVERTED;
        // The missing alpha counts as full scale, so its inverse is 0.
        return i < n ? Invert(c[i]) : C(0);
    }
    return C(0);
}

// Each output channel is selected from the loaded copy, not from out, so reordering in place
// works. Selecting channels 2, 1, 0 turns {10, 20, 30} into {30, 20, 10}.
template <class Rec>
Rec* ReOrder(Rec* out, const Rec* in, const uint32_t (&sel)[Traits<Rec>::n]) {
    const Channels<Rec> c = Load(in);
    Channels<Rec> r{};
    for (int k = 0; k < Traits<Rec>::n; ++k) r[k] = Select<Rec>(c, sel[k]);
    return Store(out, r);
}

// Record type and alpha type of each colour name used in the C functions.
using T_RGB_U8 = _ZK_RGB_U8;
using T_RGBA_U8 = _ZK_RGBA_U8;
using T_RGB_U16 = _ZK_RGB_U16;
using T_RGBA_U16 = _ZK_RGBA_U16;
using T_RGB_U32 = _ZK_RGB_U32;
using T_RGBA_U32 = _ZK_RGBA_U32;
using T_RGB_F32 = _ZK_VEC3D_F32;
using T_RGBA_F32 = _ZK_VEC4D_F32;
using T_RGB_F64 = _ZK_VEC3D_F64;
using T_RGBA_F64 = _ZK_VEC4D_F64;

} // namespace

extern "C" {

// Widening between integer types shifts and fills with zeros, so 0xFF becomes 0xFF00, not 0xFFFF.
// Narrowing again returns the original byte exactly.
uint16_t ZK_Clr_X_U8_to_X_U16(uint8_t v) {
    return uint16_t(v << 8);
}
// Widened first, as a promoted int shifted by 24 could overflow into the sign bit.
uint32_t ZK_Clr_X_U8_to_X_U32(uint8_t v) {
    return uint32_t{v} << 24;
}
// Scales by full scale rather than by 256, so 51 gives about 0.2.
float ZK_Clr_X_U8_to_X_F32(uint8_t v) {
    return float(v) * (1.0f / 255.0f);
}
double ZK_Clr_X_U8_to_X_F64(uint8_t v) {
    return double(v) * (1.0 / 255.0);
}
// Keeps the high byte without rounding: 0x80FF gives 0x80.
uint8_t ZK_Clr_X_U16_to_X_U8(uint16_t v) {
    return uint8_t(v >> 8);
}
uint32_t ZK_Clr_X_U16_to_X_U32(uint16_t v) {
    return uint32_t{v} << 16;
}
float ZK_Clr_X_U16_to_X_F32(uint16_t v) {
    return float(v) * (1.0f / 65535.0f);
}
double ZK_Clr_X_U16_to_X_F64(uint16_t v) {
    return double(v) * (1.0 / 65535.0);
}
uint8_t ZK_Clr_X_U32_to_X_U8(uint32_t v) {
    return uint8_t(v >> 24);
}
uint16_t ZK_Clr_X_U32_to_X_U16(uint32_t v) {
    return uint16_t(v >> 16);
}
// Computed in double, which holds every 32-bit integer exactly; a float has 24 significant bits
// and would round v before the scaling.
float ZK_Clr_X_U32_to_X_F32(uint32_t v) {
    return float(double(v) * (1.0 / 4294967295.0));
}
double ZK_Clr_X_U32_to_X_F64(uint32_t v) {
    return double(v) * (1.0 / 4294967295.0);
}
// The factor is the largest float below 256. It gives the 256 results nearly equal shares of 0 ...
// 1, while 1 itself stays at 255; 0.5 gives 127.99999 and so 127.
uint8_t ZK_Clr_X_F32_to_X_U8(float v) {
    return FloatToChannel<uint8_t>(v, 255.99998474121094f);
}
// Likewise the largest float below 65536; 0.5 gives 32767.
uint16_t ZK_Clr_X_F32_to_X_U16(float v) {
    return FloatToChannel<uint16_t>(v, 65535.99609375f);
}
// Goes through double because the factor has no float of its own: it would round to 2^32, and an
// input of 1 would then no longer fit the channel.
uint32_t ZK_Clr_X_F32_to_X_U32(float v) {
    return FloatToChannel<uint32_t>(double(v), 4294967295.99998);
}
double ZK_Clr_X_F32_to_X_F64(float v) {
    return v;
}
// The double factors can lie closer to the power of two than the float ones, but the rule is the
// same: 1 gives 255 and 0.5 gives 127.
uint8_t ZK_Clr_X_F64_to_X_U8(double v) {
    return FloatToChannel<uint8_t>(v, 255.999999999998);
}
uint16_t ZK_Clr_X_F64_to_X_U16(double v) {
    return FloatToChannel<uint16_t>(v, 65535.9999999998);
}
uint32_t ZK_Clr_X_F64_to_X_U32(double v) {
    return FloatToChannel<uint32_t>(v, 4294967295.99998);
}
// Rounds to float precision without limiting, so values outside 0 ... 1 stay outside.
float ZK_Clr_X_F64_to_X_F32(double v) {
    return float(v);
}

// The names are pasted both into the function name and onto the T_ aliases: RGB_U8 and RGB_U16
// define ZK_Clr_RGB_U8_to_RGB_U16 on the matching records.
#define ZK_CLR_CONVERT(From, To)                                                                   \
    T_##To* ZK_Clr_##From##_to_##To(T_##To* out, const T_##From* in) {                             \
        return Convert(out, in);                                                                   \
    }
// The alpha is in the target's units, so opaque is 65535 for RGBA_U16 but 1 for RGBA_F32.
#define ZK_CLR_CONVERT_A(From, To)                                                                 \
    T_##To* ZK_Clr_##From##_to_##To(T_##To* out, const T_##From* in, ChOf<T_##To> alpha) {         \
        return ConvertA(out, in, alpha);                                                           \
    }
// Three-channel sources take the alpha as an extra 8-bit argument; the four-channel form below
// uses the record's own.
#define ZK_CLR_TO_ULONG3(From)                                                                     \
    uint32_t ZK_Clr_##From##_to_ULONG(const T_##From* in, uint8_t alpha) {                         \
        return ToULong(in, alpha);                                                                 \
    }
#define ZK_CLR_TO_ULONG4(From)                                                                     \
    uint32_t ZK_Clr_##From##_to_ULONG(const T_##From* in) {                                        \
        return ToULong(in);                                                                        \
    }
// Serves RGB and RGBA targets alike, as FromULong takes the channel count from the target.
#define ZK_CLR_FROM_ULONG(To)                                                                      \
    T_##To* ZK_Clr_ULONG_to_##To(T_##To* out, uint32_t c) {                                        \
        return FromULong(out, c);                                                                  \
    }

// The list is not a full grid of pairs. A further conversion needs its line here with the macro
// that fits: the _A form when RGB becomes RGBA, the plain one when the channel count is the same.
ZK_CLR_CONVERT(RGB_U8, RGB_U16)
ZK_CLR_CONVERT(RGB_U8, RGB_U32)
ZK_CLR_CONVERT(RGB_U8, RGB_F32)
ZK_CLR_CONVERT(RGB_U8, RGB_F64)
ZK_CLR_TO_ULONG3(RGB_U8)
ZK_CLR_CONVERT_A(RGB_U8, RGBA_U16)
ZK_CLR_CONVERT_A(RGB_U8, RGBA_U32)
ZK_CLR_CONVERT_A(RGB_U8, RGBA_F32)
ZK_CLR_CONVERT_A(RGB_U8, RGBA_F64)
ZK_CLR_FROM_ULONG(RGB_U16)
ZK_CLR_FROM_ULONG(RGB_U32)
ZK_CLR_FROM_ULONG(RGB_F32)
ZK_CLR_FROM_ULONG(RGB_F64)
ZK_CLR_FROM_ULONG(RGBA_U16)
ZK_CLR_FROM_ULONG(RGBA_U32)
ZK_CLR_FROM_ULONG(RGBA_F32)
ZK_CLR_FROM_ULONG(RGBA_F64)
ZK_CLR_CONVERT(RGB_U16, RGB_U8)
ZK_CLR_CONVERT(RGB_U16, RGB_U32)
ZK_CLR_CONVERT(RGB_U16, RGB_F32)
ZK_CLR_CONVERT(RGB_U16, RGB_F64)
ZK_CLR_TO_ULONG3(RGB_U16)
ZK_CLR_CONVERT_A(RGB_U16, RGBA_U16)
ZK_CLR_CONVERT_A(RGB_U16, RGBA_U32)
ZK_CLR_CONVERT_A(RGB_U16, RGBA_F32)
ZK_CLR_CONVERT_A(RGB_U16, RGBA_F64)
ZK_CLR_TO_ULONG4(RGBA_U16)
ZK_CLR_CONVERT(RGBA_U16, RGBA_U32)
ZK_CLR_CONVERT(RGBA_U16, RGBA_F32)
ZK_CLR_CONVERT(RGBA_U16, RGBA_F64)
ZK_CLR_CONVERT(RGB_U32, RGB_U16)
ZK_CLR_CONVERT(RGB_U32, RGB_U32)
ZK_CLR_CONVERT(RGB_U32, RGB_F32)
ZK_CLR_CONVERT(RGB_U32, RGB_F64)
ZK_CLR_TO_ULONG3(RGB_U32)
ZK_CLR_CONVERT_A(RGB_U32, RGBA_U16)
ZK_CLR_CONVERT_A(RGB_U32, RGBA_U32)
ZK_CLR_CONVERT_A(RGB_U32, RGBA_F32)
ZK_CLR_CONVERT_A(RGB_U32, RGBA_F64)
ZK_CLR_TO_ULONG4(RGBA_U32)
ZK_CLR_CONVERT(RGBA_U32, RGBA_U16)
ZK_CLR_CONVERT(RGBA_U32, RGBA_F32)
ZK_CLR_CONVERT(RGBA_U32, RGBA_F64)
ZK_CLR_CONVERT(RGB_F32, RGB_U8)
ZK_CLR_CONVERT(RGB_F32, RGB_U16)
ZK_CLR_CONVERT(RGB_F32, RGB_U32)
ZK_CLR_CONVERT(RGB_F32, RGB_F64)
ZK_CLR_TO_ULONG3(RGB_F32)
ZK_CLR_CONVERT_A(RGB_F32, RGBA_U8)
ZK_CLR_CONVERT_A(RGB_F32, RGBA_U16)
ZK_CLR_CONVERT_A(RGB_F32, RGBA_U32)
ZK_CLR_CONVERT_A(RGB_F32, RGBA_F64)
ZK_CLR_TO_ULONG4(RGBA_F32)
ZK_CLR_CONVERT(RGBA_F32, RGBA_U16)
ZK_CLR_CONVERT(RGBA_F32, RGBA_U32)
ZK_CLR_CONVERT(RGBA_F32, RGBA_F64)
ZK_CLR_CONVERT(RGB_F64, RGB_U8)
ZK_CLR_CONVERT(RGB_F64, RGB_U16)
ZK_CLR_CONVERT(RGB_F64, RGB_U32)
ZK_CLR_CONVERT(RGB_F64, RGB_F32)
ZK_CLR_TO_ULONG3(RGB_F64)
ZK_CLR_CONVERT_A(RGB_F64, RGBA_U16)
ZK_CLR_CONVERT_A(RGB_F64, RGBA_U32)
ZK_CLR_CONVERT_A(RGB_F64, RGBA_F32)
ZK_CLR_CONVERT_A(RGB_F64, RGBA_F64)
ZK_CLR_TO_ULONG4(RGBA_F64)
ZK_CLR_CONVERT(RGBA_F64, RGBA_U16)
ZK_CLR_CONVERT(RGBA_F64, RGBA_U32)
ZK_CLR_CONVERT(RGBA_F64, RGBA_F32)

#undef ZK_CLR_CONVERT
#undef ZK_CLR_CONVERT_A
#undef ZK_CLR_TO_ULONG3
#undef ZK_CLR_TO_ULONG4
#undef ZK_CLR_FROM_ULONG

_ZK_RGB_U8* ZK_Clr_RGB_U8_Lerp(_ZK_RGB_U8* out, const _ZK_RGB_U8* a, const _ZK_RGB_U8* b, float t) {
    return Lerp(out, a, b, t);
}
_ZK_RGBA_U8* ZK_Clr_RGBA_U8_Lerp(_ZK_RGBA_U8* out, const _ZK_RGBA_U8* a, const _ZK_RGBA_U8* b,
                                 float t) {
    return Lerp(out, a, b, t);
}
// Interpolates each byte by itself; arithmetic on the whole word would carry from one channel into
// the next. 0x000000FF and 0x0000FF00 at 0.5 give 0x00007F7F.
uint32_t ZK_Clr_ULONG_Lerp(uint32_t a, uint32_t b, float t) {
    return Pack(LerpChannels<_ZK_RGBA_U8>(Unpack(a), Unpack(b), t));
}

// Integer records pass through float even at 32 bits, so about 24 significant bits survive: a
// channel of 16777217 comes back as 16777216 even with both weights 0.
#define ZK_CLR_LERP4(Name)                                                                         \
    T_##Name* ZK_Clr_##Name##_Lerp4(T_##Name* out, const T_##Name* c00, const T_##Name* c10,       \
                                    const T_##Name* c01, const T_##Name* c11, float tx,            \
                                    float ty) {                                                    \
        return Lerp4(out, c00, c10, c01, c11, tx, ty);                                             \
    }
ZK_CLR_LERP4(RGB_U8)
ZK_CLR_LERP4(RGBA_U8)
ZK_CLR_LERP4(RGB_U16)
ZK_CLR_LERP4(RGBA_U16)
ZK_CLR_LERP4(RGB_U32)
ZK_CLR_LERP4(RGBA_U32)
ZK_CLR_LERP4(RGB_F32)
ZK_CLR_LERP4(RGBA_F32)
ZK_CLR_LERP4(RGB_F64)
ZK_CLR_LERP4(RGBA_F64)
#undef ZK_CLR_LERP4

#define ZK_CLR_GETCHANNEL(Name)                                                                    \
    ChOf<T_##Name> ZK_Clr__##Name##_GetChannel(const T_##Name* c, uint32_t sel) {                  \
        return Select<T_##Name>(Load(c), sel);                                                     \
    }
ZK_CLR_GETCHANNEL(RGB_U8)
ZK_CLR_GETCHANNEL(RGBA_U8)
ZK_CLR_GETCHANNEL(RGB_U16)
ZK_CLR_GETCHANNEL(RGBA_U16)
ZK_CLR_GETCHANNEL(RGB_U32)
ZK_CLR_GETCHANNEL(RGBA_U32)
ZK_CLR_GETCHANNEL(RGB_F32)
ZK_CLR_GETCHANNEL(RGBA_F32)
#undef ZK_CLR_GETCHANNEL

uint32_t ZK_Clr_RGBA_U8_ReOrder(uint32_t c, uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3) {
    // Unpacked once, so all four selectors see the original colour. Selecting channels 2, 1, 0, 3
    // swaps the first and third bytes: 0xFF332211 becomes 0xFF112233.
    const Channels<_ZK_RGBA_U8> in = Unpack(c);
    return Pack({Select<_ZK_RGBA_U8>(in, s0), Select<_ZK_RGBA_U8>(in, s1),
                 Select<_ZK_RGBA_U8>(in, s2), Select<_ZK_RGBA_U8>(in, s3)});
}

// The braced list becomes a temporary array bound to ReOrder's reference, whose length is the
// record's channel count, so a three-channel record takes three selectors.
#define ZK_CLR_REORDER3(Name)                                                                      \
    T_##Name* ZK_Clr_##Name##_ReOrder(T_##Name* out, const T_##Name* in, uint32_t s0, uint32_t s1, \
                                      uint32_t s2) {                                               \
        return ReOrder(out, in, {s0, s1, s2});                                                     \
    }
// The fourth selector fills the alpha and may name any source, for example a colour channel or
// ZK_CLR_SEL_FULL to force it opaque.
#define ZK_CLR_REORDER4(Name)                                                                      \
    T_##Name* ZK_Clr_##Name##_ReOrder(T_##Name* out, const T_##Name* in, uint32_t s0, uint32_t s1, \
                                      uint32_t s2, uint32_t s3) {                                  \
        return ReOrder(out, in, {s0, s1, s2, s3});                                                 \
    }
ZK_CLR_REORDER3(RGB_U8)
ZK_CLR_REORDER3(RGB_U16)
ZK_CLR_REORDER3(RGB_U32)
ZK_CLR_REORDER3(RGB_F32)
ZK_CLR_REORDER4(RGBA_U16)
ZK_CLR_REORDER4(RGBA_U32)
ZK_CLR_REORDER4(RGBA_F32)
#undef ZK_CLR_REORDER3
#undef ZK_CLR_REORDER4

} // extern "C"
