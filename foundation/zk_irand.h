/* Hash random tables: deterministic pseudo-random numbers that are hashes of
 * integer inputs (lattice coordinates, counters, seeds), the same on every run
 * and every thread.
 *
 * R8 and R16 are permutations of 0 ... 255 and 0 ... 65535 built from a fixed
 * 16-entry permutation; R32 is computed from the R16 table on every call.
 * Call ZK_iRand_Initialize() once before using any member (it is safe to call
 * again and from several threads; later calls do nothing).
 *
 * Members are named ZK_iRand<W>_<form>_<type>, W the hash width:
 *   1i            R_W(x)
 *   2i, 3i, 4i    multi-input hash: h = R(x0); h = R(xi + (2 xi + 1) h) for
 *                 each later input; result R(x1 + ... + xn + h), all modulo 2^W
 *   Xi            the multi-input hash of x[0] ... x[n] (n + 1 elements)
 *   0i            R_W(++seed); every 0i member has its own W-bit seed (0 at
 *                 start-up, wrapping), read and written by ____GetSeed and
 *                 ____SetSeed
 *   0i_a2b        a value between a and b from R_W(++seed)
 *   1i_a2b        a value between a and b from R_W(x)
 * Types: u<W> the raw hash; f32, f64 the hash scaled to [0, 1) (by 2^-W);
 * a2b_s<W> min(a, b) + raw mod |b - a|, in [min, max), or a when a = b;
 * a2b_f32, a2b_f64 a + (b - a) * unit.
 *
 * Tensor members ZK_iRand<W>_Tensor_<shape>_<type> (shape 2 ... 2x2x2x2 and
 * 3 ... 3x3x3x3: N = 2 or 3 points on each of D axes) fill out[N^D] with the
 * D-input hash of every lattice point: out[i + N j + N^2 k + N^3 l] =
 * hash(x_i, y_j, z_k, w_l). The coordinates come point by point: first point of
 * every axis, then the second point of every axis, and so on. Float members of
 * two or more axes are scaled to [0, 1); the one-axis float members return the
 * raw hash converted to float. They return out.
 *
 * Threads: the tables are read-only after initialisation and every member
 * without a seed may be called from any thread. A seed is updated atomically,
 * but one seed's sequence is only reproducible when one thread uses it. */
#ifndef TORVANE_FOUNDATION_ZK_IRAND_H
#define TORVANE_FOUNDATION_ZK_IRAND_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Builds the 8- and 16-bit tables and their scaled copies, once per process. */
void ZK_iRand_Initialize(void);

/* ---- 8-bit members ---- */
uint8_t ZK_iRand8_1i_u8(uint8_t x);
/* Dividing by 256 only changes the exponent, so the single-precision value is exact: x = 0 hashes
   to 254 and gives 254 / 256 = 0.9921875. The largest result is 255 / 256, so 1 is not reached. */
float ZK_iRand8_1i_f32(uint8_t x);
/* Holds the same number as the f32 form, since eight bits fit either type exactly; the wider type
   adds no randomness, there are still just 256 possible results. */
double ZK_iRand8_1i_f64(uint8_t x);
/* For (1, 2): h = R8(1) = 112, then 2 + 5 * 112 = 562, which is 50 modulo 256, so h = R8(50), and
   the result R8(2 + h) is 174. The factor 2 x + 1 is odd and so invertible modulo 256, which keeps
   different h apart until the next lookup. */
uint8_t ZK_iRand8_2i_u8(uint8_t x0, uint8_t x1);
float ZK_iRand8_2i_f32(uint8_t x0, uint8_t x1);
double ZK_iRand8_2i_f64(uint8_t x0, uint8_t x1);
/* Adds one more round to the two-input form, and the last lookup then sums x1 + x2 + h. For (1, 2,
   3) the result is 47. x0 enters only through the first lookup, so the inputs are not
   interchangeable. */
uint8_t ZK_iRand8_3i_u8(uint8_t x0, uint8_t x1, uint8_t x2);
float ZK_iRand8_3i_f32(uint8_t x0, uint8_t x1, uint8_t x2);
double ZK_iRand8_3i_f64(uint8_t x0, uint8_t x1, uint8_t x2);
/* Arguments are converted to uint8_t at the call, so a coordinate of 256 hashes as 0 and a pattern
   built on these members repeats every 256 steps along each axis. */
uint8_t ZK_iRand8_4i_u8(uint8_t x0, uint8_t x1, uint8_t x2, uint8_t x3);
float ZK_iRand8_4i_f32(uint8_t x0, uint8_t x1, uint8_t x2, uint8_t x3);
double ZK_iRand8_4i_f64(uint8_t x0, uint8_t x1, uint8_t x2, uint8_t x3);
/* n is the index of the last element, not the element count: x must hold n + 1 values, n = 0
   already reads x[0] and equals the 1i form, and n = 3 equals the 4i form. */
uint8_t ZK_iRand8_Xi_u8(const uint8_t* x, uint32_t n);
float ZK_iRand8_Xi_f32(const uint8_t* x, uint32_t n);
double ZK_iRand8_Xi_f64(const uint8_t* x, uint32_t n);
/* The seed is incremented before it is hashed, so from seed 0 the first result is R8(1) = 112, and
   R8(0) = 254 comes only when the seed wraps from 255. Because R8 is a permutation, 256 successive
   calls return each byte value once, and then the sequence repeats. */
uint8_t ZK_iRand8_0i_u8(void);
/* Counts separately from the u8 member, so mixing calls to the two does not disturb either. With
   equal seeds both hash the same numbers: from seed 0 this one starts at 112 / 256 = 0.4375. */
float ZK_iRand8_0i_f32(void);
double ZK_iRand8_0i_f64(void);
/* From seed 0 with the bounds 0 and 10 the first result is 112 mod 10 = 2. The modulo favours low
   values slightly: 256 = 25 * 10 + 6, so over a full cycle the offsets 0 to 5 occur 26 times and 6
   to 9 occur 25 times. */
int8_t ZK_iRand8_0i_a2b_s8(int8_t a, int8_t b);
/* a is the end returned for a zero hash, so descending bounds work but turn the range round. From
   seed 0 with a = 5 and b = 1 the first result is 5 - 4 * 0.4375 = 3.25. */
float ZK_iRand8_0i_a2b_f32(float a, float b);
double ZK_iRand8_0i_a2b_f64(double a, double b);
/* Returns the number hashed last, not the one to be hashed next. Handing it back to the matching
   SetSeed later resumes the sequence at the following value. */
uint8_t ZK_iRand8_0i_u8____GetSeed(void);
/* The next call hashes seed + 1. To make a sequence start with R8(k), set k - 1; for k = 0 that is
   255, which wraps to 0. */
void ZK_iRand8_0i_u8____SetSeed(uint8_t seed);
uint8_t ZK_iRand8_0i_f32____GetSeed(void);
void ZK_iRand8_0i_f32____SetSeed(uint8_t seed);
uint8_t ZK_iRand8_0i_f64____GetSeed(void);
void ZK_iRand8_0i_f64____SetSeed(uint8_t seed);
uint8_t ZK_iRand8_0i_a2b_s8____GetSeed(void);
void ZK_iRand8_0i_a2b_s8____SetSeed(uint8_t seed);
uint8_t ZK_iRand8_0i_a2b_f32____GetSeed(void);
void ZK_iRand8_0i_a2b_f32____SetSeed(uint8_t seed);
uint8_t ZK_iRand8_0i_a2b_f64____GetSeed(void);
void ZK_iRand8_0i_a2b_f64____SetSeed(uint8_t seed);
/* The order of the bounds does not matter, and the larger one is not returned. For x = 0 between
   -5 and 5: 254 mod 10 = 4, so the result is -5 + 4 = -1. The widest range, -128 to 127, has width
   255 and yields at most 126. */
int8_t ZK_iRand8_1i_a2b_s8(uint8_t x, int8_t a, int8_t b);
/* For x = 0, a = 5, b = 1 this gives 5 - 4 * 0.9921875 = 1.03125. When the bounds are large
   compared with their difference, rounding can produce b itself: between 1000000 and 1000001
   floats are 0.0625 apart, so an offset of 255 / 256 rounds up to 1. */
float ZK_iRand8_1i_a2b_f32(uint8_t x, float a, float b);
double ZK_iRand8_1i_a2b_f64(uint8_t x, double a, double b);
/* out needs room for two elements, which become R8(x0) and R8(x1). The points need not be
   neighbours, each is hashed on its own. */
uint8_t* ZK_iRand8_Tensor_2_u8(uint8_t* out, uint8_t x0, uint8_t x1);
/* The values run up to 255, not up to 1: x0 = 0 stores 254.0 here, while ZK_iRand8_1i_f32(0)
   returns 0.9921875. Callers that want unit values must divide by 256 themselves. */
float* ZK_iRand8_Tensor_2_f32(float* out, uint8_t x0, uint8_t x1);
double* ZK_iRand8_Tensor_2_f64(double* out, uint8_t x0, uint8_t x1);
/* The four results are the hashes of (x0, y0), (x1, y0), (x0, y1) and (x1, y1), in that order.
   Note that the arguments pair up as points while the output runs along x first. */
uint8_t* ZK_iRand8_Tensor_2x2_u8(uint8_t* out, uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1);
/* Unlike the one-axis float form this one is already scaled, so each element equals
   ZK_iRand8_2i_f32 of its lattice point. */
float* ZK_iRand8_Tensor_2x2_f32(float* out, uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1);
double* ZK_iRand8_Tensor_2x2_f64(double* out, uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1);
/* Fills eight elements with strides 1, 2 and 4 for x, y and z. Two neighbouring cells that share a
   corner get the same value for it, because the hash depends on the coordinates alone and not on
   the position in out. */
uint8_t* ZK_iRand8_Tensor_2x2x2_u8(uint8_t* out, uint8_t x0, uint8_t y0, uint8_t z0, uint8_t x1,
                                   uint8_t y1, uint8_t z1);
float* ZK_iRand8_Tensor_2x2x2_f32(float* out, uint8_t x0, uint8_t y0, uint8_t z0, uint8_t x1,
                                  uint8_t y1, uint8_t z1);
double* ZK_iRand8_Tensor_2x2x2_f64(double* out, uint8_t x0, uint8_t y0, uint8_t z0, uint8_t x1,
                                   uint8_t y1, uint8_t z1);
/* Fills 16 elements with strides 1, 2, 4 and 8. Element 13 = 1 + 4 + 8, for instance, is the hash
   of (x1, y0, z1, w1). */
uint8_t* ZK_iRand8_Tensor_2x2x2x2_u8(uint8_t* out, uint8_t x0, uint8_t y0, uint8_t z0, uint8_t w0,
                                     uint8_t x1, uint8_t y1, uint8_t z1, uint8_t w1);
float* ZK_iRand8_Tensor_2x2x2x2_f32(float* out, uint8_t x0, uint8_t y0, uint8_t z0, uint8_t w0,
                                    uint8_t x1, uint8_t y1, uint8_t z1, uint8_t w1);
double* ZK_iRand8_Tensor_2x2x2x2_f64(double* out, uint8_t x0, uint8_t y0, uint8_t z0, uint8_t w0,
                                     uint8_t x1, uint8_t y1, uint8_t z1, uint8_t w1);
/* Fills three elements; the points 0, 1, 2 give 254, 112, 35. */
uint8_t* ZK_iRand8_Tensor_3_u8(uint8_t* out, uint8_t x0, uint8_t x1, uint8_t x2);
float* ZK_iRand8_Tensor_3_f32(float* out, uint8_t x0, uint8_t x1, uint8_t x2);
double* ZK_iRand8_Tensor_3_f64(double* out, uint8_t x0, uint8_t x1, uint8_t x2);
/* Fills nine elements with y stepping by 3, so element 5 = 2 + 3 * 1 is the hash of (x2, y1). */
uint8_t* ZK_iRand8_Tensor_3x3_u8(uint8_t* out, uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1,
                                 uint8_t x2, uint8_t y2);
float* ZK_iRand8_Tensor_3x3_f32(float* out, uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1,
                                uint8_t x2, uint8_t y2);
double* ZK_iRand8_Tensor_3x3_f64(double* out, uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1,
                                 uint8_t x2, uint8_t y2);
/* Fills 27 elements with strides 1, 3 and 9: element 14 = 2 + 3 + 9 is the hash of (x2, y1, z1). */
uint8_t* ZK_iRand8_Tensor_3x3x3_u8(uint8_t* out, uint8_t x0, uint8_t y0, uint8_t z0, uint8_t x1,
                                   uint8_t y1, uint8_t z1, uint8_t x2, uint8_t y2, uint8_t z2);
float* ZK_iRand8_Tensor_3x3x3_f32(float* out, uint8_t x0, uint8_t y0, uint8_t z0, uint8_t x1,
                                  uint8_t y1, uint8_t z1, uint8_t x2, uint8_t y2, uint8_t z2);
double* ZK_iRand8_Tensor_3x3x3_f64(double* out, uint8_t x0, uint8_t y0, uint8_t z0, uint8_t x1,
                                   uint8_t y1, uint8_t z1, uint8_t x2, uint8_t y2, uint8_t z2);
/* Fills 81 elements, so a buffer sized for the 2x2x2x2 form is far too small. */
uint8_t* ZK_iRand8_Tensor_3x3x3x3_u8(uint8_t* out, uint8_t x0, uint8_t y0, uint8_t z0, uint8_t w0,
                                     uint8_t x1, uint8_t y1, uint8_t z1, uint8_t w1, uint8_t x2,
                                     uint8_t y2, uint8_t z2, uint8_t w2);
float* ZK_iRand8_Tensor_3x3x3x3_f32(float* out, uint8_t x0, uint8_t y0, uint8_t z0, uint8_t w0,
                                    uint8_t x1, uint8_t y1, uint8_t z1, uint8_t w1, uint8_t x2,
                                    uint8_t y2, uint8_t z2, uint8_t w2);
double* ZK_iRand8_Tensor_3x3x3x3_f64(double* out, uint8_t x0, uint8_t y0, uint8_t z0, uint8_t w0,
                                     uint8_t x1, uint8_t y1, uint8_t z1, uint8_t w1, uint8_t x2,
                                     uint8_t y2, uint8_t z2, uint8_t w2);

/* ---- 16-bit members ---- */
uint16_t ZK_iRand16_1i_u16(uint16_t x);
/* A 16-bit hash fits the 24-bit significand of a float, so the scaling is exact: x = 1 gives 1721
   / 65536 = 0.0262603759765625, and the largest result is 65535 / 65536. */
float ZK_iRand16_1i_f32(uint16_t x);
double ZK_iRand16_1i_f64(uint16_t x);
/* For (1, 2): h = R16(1) = 1721, then h = R16(2 + 5 * 1721) = R16(8607), and the result R16(2 + h)
   is 55734. Sums above 65535 wrap before each lookup. */
uint16_t ZK_iRand16_2i_u16(uint16_t x0, uint16_t x1);
float ZK_iRand16_2i_f32(uint16_t x0, uint16_t x1);
double ZK_iRand16_2i_f64(uint16_t x0, uint16_t x1);
uint16_t ZK_iRand16_3i_u16(uint16_t x0, uint16_t x1, uint16_t x2);
float ZK_iRand16_3i_f32(uint16_t x0, uint16_t x1, uint16_t x2);
double ZK_iRand16_3i_f64(uint16_t x0, uint16_t x1, uint16_t x2);
uint16_t ZK_iRand16_4i_u16(uint16_t x0, uint16_t x1, uint16_t x2, uint16_t x3);
float ZK_iRand16_4i_f32(uint16_t x0, uint16_t x1, uint16_t x2, uint16_t x3);
double ZK_iRand16_4i_f64(uint16_t x0, uint16_t x1, uint16_t x2, uint16_t x3);
/* As in the 8-bit form, n = 3 reads four elements and matches the 4i member. */
uint16_t ZK_iRand16_Xi_u16(const uint16_t* x, uint32_t n);
float ZK_iRand16_Xi_f32(const uint16_t* x, uint32_t n);
double ZK_iRand16_Xi_f64(const uint16_t* x, uint32_t n);
/* Counting through the seed visits all 65536 values before repeating. Feeding each hash back in as
   the next input does not: started at 0, that chain is back at 0 after 8972 steps. */
uint16_t ZK_iRand16_0i_u16(void);
float ZK_iRand16_0i_f32(void);
double ZK_iRand16_0i_f64(void);
/* From seed 0 with the bounds 0 and 1000 the first result is 1721 mod 1000 = 721. */
int16_t ZK_iRand16_0i_a2b_s16(int16_t a, int16_t b);
float ZK_iRand16_0i_a2b_f32(float a, float b);
/* From seed 0 with the bounds 0 and 1 the first result is 1721 / 65536. The seed of
   ZK_iRand16_0i_f64 does not move with it, although both members compute the same number here. */
double ZK_iRand16_0i_a2b_f64(double a, double b);
uint16_t ZK_iRand16_0i_u16____GetSeed(void);
void ZK_iRand16_0i_u16____SetSeed(uint16_t seed);
uint16_t ZK_iRand16_0i_f32____GetSeed(void);
void ZK_iRand16_0i_f32____SetSeed(uint16_t seed);
uint16_t ZK_iRand16_0i_f64____GetSeed(void);
void ZK_iRand16_0i_f64____SetSeed(uint16_t seed);
uint16_t ZK_iRand16_0i_a2b_s16____GetSeed(void);
void ZK_iRand16_0i_a2b_s16____SetSeed(uint16_t seed);
uint16_t ZK_iRand16_0i_a2b_f32____GetSeed(void);
void ZK_iRand16_0i_a2b_f32____SetSeed(uint16_t seed);
uint16_t ZK_iRand16_0i_a2b_f64____GetSeed(void);
void ZK_iRand16_0i_a2b_f64____SetSeed(uint16_t seed);
/* For x = 1 between -5 and 5: 1721 mod 10 = 1, so the result is -4. */
int16_t ZK_iRand16_1i_a2b_s16(uint16_t x, int16_t a, int16_t b);
float ZK_iRand16_1i_a2b_f32(uint16_t x, float a, float b);
/* For x = 1, a = -1, b = 3 this is -1 + 4 * 0.0262603759765625 = -0.89495849609375. */
double ZK_iRand16_1i_a2b_f64(uint16_t x, double a, double b);
uint16_t* ZK_iRand16_Tensor_2_u16(uint16_t* out, uint16_t x0, uint16_t x1);
/* Stores raw values up to 65535, so the point 1 becomes 1721.0 and not 1721 / 65536. */
float* ZK_iRand16_Tensor_2_f32(float* out, uint16_t x0, uint16_t x1);
double* ZK_iRand16_Tensor_2_f64(double* out, uint16_t x0, uint16_t x1);
uint16_t* ZK_iRand16_Tensor_2x2_u16(uint16_t* out, uint16_t x0, uint16_t y0, uint16_t x1,
                                    uint16_t y1);
float* ZK_iRand16_Tensor_2x2_f32(float* out, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);
double* ZK_iRand16_Tensor_2x2_f64(double* out, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);
/* With the arguments 1, 2, 3, 4, 5, 6 the two points are (1, 2, 3) and (4, 5, 6), and element 5 =
   1 + 4 is the hash of (4, 2, 6): second x, first y, second z. */
uint16_t* ZK_iRand16_Tensor_2x2x2_u16(uint16_t* out, uint16_t x0, uint16_t y0, uint16_t z0,
                                      uint16_t x1, uint16_t y1, uint16_t z1);
float* ZK_iRand16_Tensor_2x2x2_f32(float* out, uint16_t x0, uint16_t y0, uint16_t z0, uint16_t x1,
                                   uint16_t y1, uint16_t z1);
double* ZK_iRand16_Tensor_2x2x2_f64(double* out, uint16_t x0, uint16_t y0, uint16_t z0, uint16_t x1,
                                    uint16_t y1, uint16_t z1);
uint16_t* ZK_iRand16_Tensor_2x2x2x2_u16(uint16_t* out, uint16_t x0, uint16_t y0, uint16_t z0,
                                        uint16_t w0, uint16_t x1, uint16_t y1, uint16_t z1,
                                        uint16_t w1);
float* ZK_iRand16_Tensor_2x2x2x2_f32(float* out, uint16_t x0, uint16_t y0, uint16_t z0, uint16_t w0,
                                     uint16_t x1, uint16_t y1, uint16_t z1, uint16_t w1);
double* ZK_iRand16_Tensor_2x2x2x2_f64(double* out, uint16_t x0, uint16_t y0, uint16_t z0,
                                      uint16_t w0, uint16_t x1, uint16_t y1, uint16_t z1,
                                      uint16_t w1);
uint16_t* ZK_iRand16_Tensor_3_u16(uint16_t* out, uint16_t x0, uint16_t x1, uint16_t x2);
float* ZK_iRand16_Tensor_3_f32(float* out, uint16_t x0, uint16_t x1, uint16_t x2);
double* ZK_iRand16_Tensor_3_f64(double* out, uint16_t x0, uint16_t x1, uint16_t x2);
uint16_t* ZK_iRand16_Tensor_3x3_u16(uint16_t* out, uint16_t x0, uint16_t y0, uint16_t x1,
                                    uint16_t y1, uint16_t x2, uint16_t y2);
float* ZK_iRand16_Tensor_3x3_f32(float* out, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                                 uint16_t x2, uint16_t y2);
double* ZK_iRand16_Tensor_3x3_f64(double* out, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                                  uint16_t x2, uint16_t y2);
uint16_t* ZK_iRand16_Tensor_3x3x3_u16(uint16_t* out, uint16_t x0, uint16_t y0, uint16_t z0,
                                      uint16_t x1, uint16_t y1, uint16_t z1, uint16_t x2,
                                      uint16_t y2, uint16_t z2);
float* ZK_iRand16_Tensor_3x3x3_f32(float* out, uint16_t x0, uint16_t y0, uint16_t z0, uint16_t x1,
                                   uint16_t y1, uint16_t z1, uint16_t x2, uint16_t y2, uint16_t z2);
double* ZK_iRand16_Tensor_3x3x3_f64(double* out, uint16_t x0, uint16_t y0, uint16_t z0, uint16_t x1,
                                    uint16_t y1, uint16_t z1, uint16_t x2, uint16_t y2,
                                    uint16_t z2);
uint16_t* ZK_iRand16_Tensor_3x3x3x3_u16(uint16_t* out, uint16_t x0, uint16_t y0, uint16_t z0,
                                        uint16_t w0, uint16_t x1, uint16_t y1, uint16_t z1,
                                        uint16_t w1, uint16_t x2, uint16_t y2, uint16_t z2,
                                        uint16_t w2);
float* ZK_iRand16_Tensor_3x3x3x3_f32(float* out, uint16_t x0, uint16_t y0, uint16_t z0, uint16_t w0,
                                     uint16_t x1, uint16_t y1, uint16_t z1, uint16_t w1,
                                     uint16_t x2, uint16_t y2, uint16_t z2, uint16_t w2);
double* ZK_iRand16_Tensor_3x3x3x3_f64(double* out, uint16_t x0, uint16_t y0, uint16_t z0,
                                      uint16_t w0, uint16_t x1, uint16_t y1, uint16_t z1,
                                      uint16_t w1, uint16_t x2, uint16_t y2, uint16_t z2,
                                      uint16_t w2);

/* ---- 32-bit members ---- */
uint32_t ZK_iRand32_1i_u32(uint32_t x);
/* A float keeps 24 significant bits, so hashes from 0xFFFFFF80 up would round to 2^32 and scale to
   exactly 1. The result has to stay below 1 even for these, since callers may use it to pick an
   index. */
float ZK_iRand32_1i_f32(uint32_t x);
/* All 32 bits fit a double, so hash * 2^-32 is exact and distinct hashes stay distinct, which the
   f32 form cannot offer. x = 1 gives 0x1C941BA6 * 2^-32, about 0.1116. */
double ZK_iRand32_1i_f64(uint32_t x);
/* For (1, 2): h = R32(1) = 0x1C941BA6, then 2 + 5 h wraps to 0x8EE48A40, h = R32(0x8EE48A40), and
   the result R32(2 + h) is 0xB685735B. */
uint32_t ZK_iRand32_2i_u32(uint32_t x0, uint32_t x1);
float ZK_iRand32_2i_f32(uint32_t x0, uint32_t x1);
double ZK_iRand32_2i_f64(uint32_t x0, uint32_t x1);
uint32_t ZK_iRand32_3i_u32(uint32_t x0, uint32_t x1, uint32_t x2);
float ZK_iRand32_3i_f32(uint32_t x0, uint32_t x1, uint32_t x2);
double ZK_iRand32_3i_f64(uint32_t x0, uint32_t x1, uint32_t x2);
uint32_t ZK_iRand32_4i_u32(uint32_t x0, uint32_t x1, uint32_t x2, uint32_t x3);
float ZK_iRand32_4i_f32(uint32_t x0, uint32_t x1, uint32_t x2, uint32_t x3);
double ZK_iRand32_4i_f64(uint32_t x0, uint32_t x1, uint32_t x2, uint32_t x3);
uint32_t ZK_iRand32_Xi_u32(const uint32_t* x, uint32_t n);
float ZK_iRand32_Xi_f32(const uint32_t* x, uint32_t n);
double ZK_iRand32_Xi_f64(const uint32_t* x, uint32_t n);
/* From seed 0 the first three results are 0x1C941BA6, 0x5AAAC229 and 0x018B9E01, after which the
   seed reads 3. */
uint32_t ZK_iRand32_0i_u32(void);
float ZK_iRand32_0i_f32(void);
double ZK_iRand32_0i_f64(void);
int32_t ZK_iRand32_0i_a2b_s32(int32_t a, int32_t b);
float ZK_iRand32_0i_a2b_f32(float a, float b);
double ZK_iRand32_0i_a2b_f64(double a, double b);
uint32_t ZK_iRand32_0i_u32____GetSeed(void);
void ZK_iRand32_0i_u32____SetSeed(uint32_t seed);
uint32_t ZK_iRand32_0i_f32____GetSeed(void);
void ZK_iRand32_0i_f32____SetSeed(uint32_t seed);
uint32_t ZK_iRand32_0i_f64____GetSeed(void);
void ZK_iRand32_0i_f64____SetSeed(uint32_t seed);
uint32_t ZK_iRand32_0i_a2b_s32____GetSeed(void);
void ZK_iRand32_0i_a2b_s32____SetSeed(uint32_t seed);
uint32_t ZK_iRand32_0i_a2b_f32____GetSeed(void);
void ZK_iRand32_0i_a2b_f32____SetSeed(uint32_t seed);
uint32_t ZK_iRand32_0i_a2b_f64____GetSeed(void);
void ZK_iRand32_0i_a2b_f64____SetSeed(uint32_t seed);
/* The width b - a may exceed INT32_MAX, so it is taken as an unsigned number: INT32_MIN to
   INT32_MAX has width 0xFFFFFFFF, and adding the offset to the lower bound wraps modulo 2^32 to
   the right signed value. */
int32_t ZK_iRand32_1i_a2b_s32(uint32_t x, int32_t a, int32_t b);
float ZK_iRand32_1i_a2b_f32(uint32_t x, float a, float b);
double ZK_iRand32_1i_a2b_f64(uint32_t x, double a, double b);
uint32_t* ZK_iRand32_Tensor_2_u32(uint32_t* out, uint32_t x0, uint32_t x1);
/* The raw 32-bit hash is rounded to 24 significant bits here, so different hashes can give the
   same float; the f64 form keeps them exact. */
float* ZK_iRand32_Tensor_2_f32(float* out, uint32_t x0, uint32_t x1);
/* The point 2 is stored as 1521140265.0, which is 0x5AAAC229. */
double* ZK_iRand32_Tensor_2_f64(double* out, uint32_t x0, uint32_t x1);
uint32_t* ZK_iRand32_Tensor_2x2_u32(uint32_t* out, uint32_t x0, uint32_t y0, uint32_t x1,
                                    uint32_t y1);
float* ZK_iRand32_Tensor_2x2_f32(float* out, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
double* ZK_iRand32_Tensor_2x2_f64(double* out, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
uint32_t* ZK_iRand32_Tensor_2x2x2_u32(uint32_t* out, uint32_t x0, uint32_t y0, uint32_t z0,
                                      uint32_t x1, uint32_t y1, uint32_t z1);
float* ZK_iRand32_Tensor_2x2x2_f32(float* out, uint32_t x0, uint32_t y0, uint32_t z0, uint32_t x1,
                                   uint32_t y1, uint32_t z1);
double* ZK_iRand32_Tensor_2x2x2_f64(double* out, uint32_t x0, uint32_t y0, uint32_t z0, uint32_t x1,
                                    uint32_t y1, uint32_t z1);
uint32_t* ZK_iRand32_Tensor_2x2x2x2_u32(uint32_t* out, uint32_t x0, uint32_t y0, uint32_t z0,
                                        uint32_t w0, uint32_t x1, uint32_t y1, uint32_t z1,
                                        uint32_t w1);
float* ZK_iRand32_Tensor_2x2x2x2_f32(float* out, uint32_t x0, uint32_t y0, uint32_t z0, uint32_t w0,
                                     uint32_t x1, uint32_t y1, uint32_t z1, uint32_t w1);
double* ZK_iRand32_Tensor_2x2x2x2_f64(double* out, uint32_t x0, uint32_t y0, uint32_t z0,
                                      uint32_t w0, uint32_t x1, uint32_t y1, uint32_t z1,
                                      uint32_t w1);
uint32_t* ZK_iRand32_Tensor_3_u32(uint32_t* out, uint32_t x0, uint32_t x1, uint32_t x2);
float* ZK_iRand32_Tensor_3_f32(float* out, uint32_t x0, uint32_t x1, uint32_t x2);
double* ZK_iRand32_Tensor_3_f64(double* out, uint32_t x0, uint32_t x1, uint32_t x2);
uint32_t* ZK_iRand32_Tensor_3x3_u32(uint32_t* out, uint32_t x0, uint32_t y0, uint32_t x1,
                                    uint32_t y1, uint32_t x2, uint32_t y2);
float* ZK_iRand32_Tensor_3x3_f32(float* out, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                                 uint32_t x2, uint32_t y2);
double* ZK_iRand32_Tensor_3x3_f64(double* out, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                                  uint32_t x2, uint32_t y2);
uint32_t* ZK_iRand32_Tensor_3x3x3_u32(uint32_t* out, uint32_t x0, uint32_t y0, uint32_t z0,
                                      uint32_t x1, uint32_t y1, uint32_t z1, uint32_t x2,
                                      uint32_t y2, uint32_t z2);
float* ZK_iRand32_Tensor_3x3x3_f32(float* out, uint32_t x0, uint32_t y0, uint32_t z0, uint32_t x1,
                                   uint32_t y1, uint32_t z1, uint32_t x2, uint32_t y2, uint32_t z2);
double* ZK_iRand32_Tensor_3x3x3_f64(double* out, uint32_t x0, uint32_t y0, uint32_t z0, uint32_t x1,
                                    uint32_t y1, uint32_t z1, uint32_t x2, uint32_t y2,
                                    uint32_t z2);
/* Fills 81 elements with strides 1, 3, 9 and 27, each equal to ZK_iRand32_4i_u32 of its point.
   Element 53 = 2 + 6 + 18 + 27 is the hash of (x2, y2, z2, w1). */
uint32_t* ZK_iRand32_Tensor_3x3x3x3_u32(uint32_t* out, uint32_t x0, uint32_t y0, uint32_t z0,
                                        uint32_t w0, uint32_t x1, uint32_t y1, uint32_t z1,
                                        uint32_t w1, uint32_t x2, uint32_t y2, uint32_t z2,
                                        uint32_t w2);
float* ZK_iRand32_Tensor_3x3x3x3_f32(float* out, uint32_t x0, uint32_t y0, uint32_t z0, uint32_t w0,
                                     uint32_t x1, uint32_t y1, uint32_t z1, uint32_t w1,
                                     uint32_t x2, uint32_t y2, uint32_t z2, uint32_t w2);
double* ZK_iRand32_Tensor_3x3x3x3_f64(double* out, uint32_t x0, uint32_t y0, uint32_t z0,
                                      uint32_t w0, uint32_t x1, uint32_t y1, uint32_t z1,
                                      uint32_t w1, uint32_t x2, uint32_t y2, uint32_t z2,
                                      uint32_t w2);

#ifdef __cplusplus
}
#endif

#endif
