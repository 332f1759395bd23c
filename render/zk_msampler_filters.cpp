// The built-in reconstruction filters and the table of their type codes.
//
// Every member is one template instantiation: the family gives the base value
// b (and 1 - b computed directly, so that the complement members are the
// closed forms 1 - m^N, 1 - r^N, ...), the exponent and the variant choose
// b^N or 1 - (1 - b)^N.
#include "render/zk_msampler_filters.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "render/zk_msampler_fnmap.h"

namespace {

// b and 1 - b at one position; outside false for a disc filter beyond r^2 = 1.
struct Base {
    // comp is what the complement members raise to a power. It is 1 - b in every family but CosPi,
    // where BaseValue stores r^2 in it and Filter reads it as such.
    float b, comp;
    bool outside;
};

float Radius2(float x, float y) {
    return x * x + y * y;
}

// Family is a compile-time constant, so each instantiation keeps a single branch, and a family
// code without a branch stops the build at the static_assert.
template <uint32_t Family>
Base BaseValue(float x, float y) {
    if constexpr (Family == ZK_MSAMPLER_FAMILY_BOX) {
        return {1.0f, 0.0f, false};
    } else if constexpr (Family == ZK_MSAMPLER_FAMILY_CYLENDER) {
        return {1.0f, 0.0f, Radius2(x, y) > 1.0f};
    } else if constexpr (Family == ZK_MSAMPLER_FAMILY_PYRAMID) {
        const float m = std::fmax(std::fabs(x), std::fabs(y));
        // There is no outside test here: the weight relies on x and y lying in [-1, 1]. At x = 3,
        // b would be -2 and Pyramid2 would return 4.
        return {1.0f - m, m, false};
    } else if constexpr (Family == ZK_MSAMPLER_FAMILY_CONE) {
        const float r2 = Radius2(x, y);
        const float r = std::sqrt(r2);
        // comp is r itself rather than 1 - (1 - r), which would add roundings. At r = 0.5 Cone2
        // gives 0.25 and Cone_2 gives 1 - 0.25 = 0.75.
        return {1.0f - r, r, r2 > 1.0f};
    } else if constexpr (Family == ZK_MSAMPLER_FAMILY_TENT) {
        const float dx = 1.0f - std::fabs(x), dy = 1.0f - std::fabs(y);
        // The factor is 1/sqrt(2), which brings the centre's sqrt(1 + 1) to 1. Edges do not reach
        // 0: at (1, 0) dx = 0 and dy = 1, so t is about 0.71.
        const float t = 0.70710677f * std::sqrt(dx * dx + dy * dy);
        return {t, 1.0f - t, false};
    } else if constexpr (Family == ZK_MSAMPLER_FAMILY_COS) {
        const float r2 = Radius2(x, y);
        const float b = std::cos(0.63661975f * std::sqrt(r2));
        return {b, 1.0f - b, r2 > 1.0f};
    } else {
        static_assert(Family == ZK_MSAMPLER_FAMILY_COSPI);
        // b carries k = cos(pi r) here; CosPi's members are built from k.
        const float r2 = Radius2(x, y);
        return {std::cos(std::numbers::pi_v<float> * std::sqrt(r2)), r2, r2 > 1.0f};
    }
}

// v^N by repeated squaring in float32 (N a power of two).
template <uint32_t N>
float Power(float v) {
    // N == 1 ends the recursion, and 16 takes four squarings. Other values of N would compile but
    // round down, as N / 2 is an integer division: an N of 3 would give v^2.
    if constexpr (N == 1) {
        return v;
    } else {
        const float h = Power<N / 2>(v);
        return h * h;
    }
}

template <uint32_t Family, uint32_t N, bool Complement>
float Filter(float x, float y) {
    const Base base = BaseValue<Family>(x, y);
    // This must come before the powers, because past the rim they give weight again: at r = 1.5
    // Cone has b = -0.5, which Cone2 would square to 0.25.
    if (base.outside) return 0.0f;
    if constexpr (Family == ZK_MSAMPLER_FAMILY_COSPI) {
        const float k = base.b, r2 = base.comp;
        if constexpr (N == 1) {
            return 0.5f + 0.5f * k;
        } else {
            // r^2 < 0.25 means r < 0.5. Both pieces give 0.5 at r = 0.5, where k = 0, so the curve
            // has no jump there. For N = 2, r = 0.25 has k = 0.707 and weight 1 - 0.5 * 0.293^2 =
            // 0.957, and r = 0.75 mirrors it with 0.043.
            return r2 < 0.25f ? 1.0f - 0.5f * Power<N>(1.0f - k) : 0.5f * Power<N>(1.0f + k);
        }
    } else if constexpr (Complement) {
        return 1.0f - Power<N>(base.comp);
    } else {
        return Power<N>(base.b);
    }
}

struct FilterEntry {
    uint32_t code;
    ZK_MSAMPLER_FILTER_FN fn;
};

} // namespace

extern "C" {

#define ZK_DEFINE_FILTER(name, family, n, complement)                                              \
    float ZK_MSample_FnFilter_##name(float x, float y) {                                           \
        return Filter<family, n, complement>(x, y);                                                \
    }
// A family's plain member, its powers N and its complements _N.
#define ZK_DEFINE_FILTER_FAMILY(name, family)                                                      \
    ZK_DEFINE_FILTER(name, family, 1, false)                                                       \
    ZK_DEFINE_FILTER(name##2, family, 2, false)                                                    \
    ZK_DEFINE_FILTER(name##4, family, 4, false)                                                    \
    ZK_DEFINE_FILTER(name##8, family, 8, false)                                                    \
    ZK_DEFINE_FILTER(name##16, family, 16, false)                                                  \
    ZK_DEFINE_FILTER(name##_2, family, 2, true)                                                    \
    ZK_DEFINE_FILTER(name##_4, family, 4, true)                                                    \
    ZK_DEFINE_FILTER(name##_8, family, 8, true)                                                    \
    ZK_DEFINE_FILTER(name##_16, family, 16, true)

// Box and Cylender have just a plain member, since any power of a base of 1 is still 1. The
// complement flag of the CosPi lines is not read by Filter, which branches on that family first.
ZK_DEFINE_FILTER(Box, ZK_MSAMPLER_FAMILY_BOX, 1, false)
ZK_DEFINE_FILTER(Cylender, ZK_MSAMPLER_FAMILY_CYLENDER, 1, false)
ZK_DEFINE_FILTER_FAMILY(Pyramid, ZK_MSAMPLER_FAMILY_PYRAMID)
ZK_DEFINE_FILTER_FAMILY(Cone, ZK_MSAMPLER_FAMILY_CONE)
ZK_DEFINE_FILTER_FAMILY(Tent, ZK_MSAMPLER_FAMILY_TENT)
ZK_DEFINE_FILTER_FAMILY(Cos, ZK_MSAMPLER_FAMILY_COS)
ZK_DEFINE_FILTER(CosPi, ZK_MSAMPLER_FAMILY_COSPI, 1, false)
ZK_DEFINE_FILTER(CosPi_2, ZK_MSAMPLER_FAMILY_COSPI, 2, true)
ZK_DEFINE_FILTER(CosPi_4, ZK_MSAMPLER_FAMILY_COSPI, 4, true)
ZK_DEFINE_FILTER(CosPi_8, ZK_MSAMPLER_FAMILY_COSPI, 8, true)
ZK_DEFINE_FILTER(CosPi_16, ZK_MSAMPLER_FAMILY_COSPI, 16, true)

#undef ZK_DEFINE_FILTER_FAMILY
#undef ZK_DEFINE_FILTER

ZK_MSAMPLER_FILTER_FN ZK_MSampler_FnMap__GetFilterFn(uint32_t filterType) {
// Only the arguments tie a code to its function, so family, complement and n must match the
// ZK_DEFINE_FILTER line of the same name, which takes n before complement. Cone_4 becomes 4 << 16
// | 0x8000 | 4 = 0x48004.
#define ZK_ENTRY(name, family, complement, n)                                                      \
    { ZK_MSAMPLER_FILTER_CODE(family, complement, n), ZK_MSample_FnFilter_##name }
#define ZK_FAMILY_ENTRIES(name, family)                                                            \
    ZK_ENTRY(name, family, 0, 1), ZK_ENTRY(name##2, family, 0, 2),                                 \
        ZK_ENTRY(name##4, family, 0, 4), ZK_ENTRY(name##8, family, 0, 8),                          \
        ZK_ENTRY(name##16, family, 0, 16), ZK_ENTRY(name##_2, family, 1, 2),                       \
        ZK_ENTRY(name##_4, family, 1, 4), ZK_ENTRY(name##_8, family, 1, 8),                        \
        ZK_ENTRY(name##_16, family, 1, 16)
    static constexpr FilterEntry kFilters[] = {
        ZK_ENTRY(Box, ZK_MSAMPLER_FAMILY_BOX, 0, 1),
        ZK_ENTRY(Cylender, ZK_MSAMPLER_FAMILY_CYLENDER, 0, 1),
        ZK_FAMILY_ENTRIES(Pyramid, ZK_MSAMPLER_FAMILY_PYRAMID),
        ZK_FAMILY_ENTRIES(Cone, ZK_MSAMPLER_FAMILY_CONE),
        ZK_FAMILY_ENTRIES(Tent, ZK_MSAMPLER_FAMILY_TENT),
        ZK_FAMILY_ENTRIES(Cos, ZK_MSAMPLER_FAMILY_COS),
        ZK_ENTRY(CosPi, ZK_MSAMPLER_FAMILY_COSPI, 0, 1),
        ZK_ENTRY(CosPi_2, ZK_MSAMPLER_FAMILY_COSPI, 1, 2),
        ZK_ENTRY(CosPi_4, ZK_MSAMPLER_FAMILY_COSPI, 1, 4),
        ZK_ENTRY(CosPi_8, ZK_MSAMPLER_FAMILY_COSPI, 1, 8),
        ZK_ENTRY(CosPi_16, ZK_MSAMPLER_FAMILY_COSPI, 1, 16),
    };
#undef ZK_FAMILY_ENTRIES
#undef ZK_ENTRY
    // 43 is Box and Cylender (2), four families of nine (36) and CosPi (5). Adding or removing a
    // member means changing this number as well.
    static_assert(sizeof(kFilters) / sizeof(kFilters[0]) == 43);
    for (const FilterEntry& e : kFilters) {
        if (e.code == filterType) return e.fn;
    }
    // Families start at 1, so no built-in code is 0, and the 0 that SetFn stores for a custom
    // function ends here too. The filter maps turn the null into ZK_MSAMPLER_E_FILTER_TYPE.
    return nullptr;
}

} // extern "C"
