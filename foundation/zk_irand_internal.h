/* Internals of the hash random tables: the tables themselves and the steps
 * that build them. Application code uses zk_irand.h. */
#ifndef TORVANE_FOUNDATION_ZK_IRAND_INTERNAL_H
#define TORVANE_FOUNDATION_ZK_IRAND_INTERNAL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The base permutation of 0 ... 15 every table grows from. */
extern const uint8_t p_ZK_iRand_f_List[16];

/* R8(i) for i = 0 ... 255, and R8(i) / 256 in single and double precision. */
extern const uint8_t* const p_ZK_iRand_8_List_u8;
extern const float* const p_ZK_iRand_8_List_f32;
extern const double* const p_ZK_iRand_8_List_f64;
/* R16(i) for i = 0 ... 65535, and R16(i) / 65536. */
extern const uint16_t* const p_ZK_iRand_16_List_u16;
extern const float* const p_ZK_iRand_16_List_f32;
extern const double* const p_ZK_iRand_16_List_f64;

/* Build the 8-bit tables, respectively the 8- and 16-bit ones; only the first
 * call does the work (thread-safe). */
void ZK_iRand__8_Initialize(void);
void ZK_iRand__16_Initialize(void);

/* R8(x) from the base permutation, without the 8-bit table. */
uint8_t ZK_iRand__1_fxf(uint8_t x);
/* R16(x) from the 8-bit table, without the 16-bit table (needs the 8-bit
 * tables built). */
uint16_t ZK_iRand__1_ffxff(uint16_t x);

#ifdef __cplusplus
}
#endif

#endif
