/* The handle convention of the C-style libraries.
 *
 * An opaque object is a heap record whose last member is a 32-bit key,
 * (tag << 16) | distance, where distance is the byte offset of the key in the
 * record. A handle is the key's address; every function compares the full key
 * before touching the record, so a handle of another kind is refused.
 *
 * These helpers are for the libraries' own use, not for application code. */
#ifndef TORVANE_FOUNDATION_ZK_HANDLE_H
#define TORVANE_FOUNDATION_ZK_HANDLE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Keys of the opaque kinds. */
#define ZK_KEY_MESH 0x00010D18u
#define ZK_KEY_MESH_VF 0x0001001Cu
#define ZK_KEY_LIGHT 0x000200F0u
#define ZK_KEY_MSAMPLER 0x00040014u
#define ZK_KEY_MSAMPLER_FNMAP 0x00040020u
#define ZK_KEY_BITMAP 0x00080014u
#define ZK_KEY_BINPIX1D 0x0001002Eu
#define ZK_KEY_BINPIX2D 0x00020042u
#define ZK_KEY_BINPIX3D 0x00030066u

/* The record start: handle minus the low 16 bits of the key it points at. */
void* ZK_GetResource_(const void* handle);
/* Zero-fills the first (key & 0xFFFF) bytes of record, stores key after them
 * and returns the key's address (the new handle). */
void* ZK_ZeroResource_(void* record, uint32_t key);
/* 1 when handle is null or the word it points at differs from key, else 0. */
int32_t ZK_IsInvalidHandle_(const void* handle, uint32_t key);

#ifdef __cplusplus
}
#endif

#endif
