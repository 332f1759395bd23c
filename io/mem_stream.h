/* The memory stream: a growable in-memory byte buffer with one read/write
 * position, loaded from or saved to a file in one piece.
 *
 * Reached through a handle (the address of the record's key, 0x34FA0020).
 * Every function except MemStream_Create checks the key first and fails
 * without touching memory when it does not match.
 *
 * Capacity rule: whenever the buffer must hold n > 0 bytes its capacity
 * becomes n rounded up to a multiple of 8192; the buffer is reallocated only
 * when that differs from the current capacity (so it may shrink). Bytes
 * between the old and the new end of the data are always zero-filled, so the
 * stream never holds uninitialised bytes.
 *
 * Status codes: 0 success, -1 invalid handle or null argument, -2 memory
 * allocation failed (the stream is unchanged), -3 the file could not be
 * opened, -4 the file could not be read completely, -5 the file could not be
 * written completely, -6 a read past the end of the data, -7 a negative
 * position or byte count.
 *
 * A stream carries no lock: one thread at a time uses it. */
#ifndef TORVANE_IO_MEM_STREAM_H
#define TORVANE_IO_MEM_STREAM_H

#include <stdint.h>
#include <uchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZK_KEY_MEMSTREAM 0x34FA0020u

typedef struct HMEMSTREAM__ HMEMSTREAM__;

/* A new empty stream in *out; -1 when out is null, -2 when out of memory. */
int32_t MemStream_Create(HMEMSTREAM__** out);
/* Frees the buffer and the record; the handle is invalid afterwards. */
int32_t MemStream_Release(HMEMSTREAM__* stream);
/* Frees the buffer; size, capacity and position become 0. */
int32_t MemStream_Clear(HMEMSTREAM__* stream);

/* The buffer (null while the capacity is 0 or for an invalid handle). Valid
 * until the next call that changes the size. */
void* MemStream_GetMemory(HMEMSTREAM__* stream);
/* The read/write position, or -1 for an invalid handle. */
int64_t MemStream_GetPosition(HMEMSTREAM__* stream);
/* The number of valid bytes, or -1 for an invalid handle. */
int64_t MemStream_GetSize(HMEMSTREAM__* stream);

/* Moves the position; it may lie beyond the size (a later write zero-fills
 * the gap). -7 for a negative position. */
int32_t MemStream_SetPosition(HMEMSTREAM__* stream, int64_t pos);
/* Sets the number of valid bytes: n = 0 frees the buffer and zeroes size,
 * capacity and position; otherwise the capacity rule for n, new bytes are
 * zero, and the position becomes 0 when the stream shrinks. -7 for n < 0,
 * -2 when the reallocation fails. */
int32_t MemStream_SetSize(HMEMSTREAM__* stream, int64_t n);

/* Copies n bytes from the position into dest and advances the position.
 * -1 for a null dest, -6 when fewer than n bytes remain (nothing moves),
 * -7 for n < 0. */
int32_t MemStream_Read(HMEMSTREAM__* stream, void* dest, int64_t n);
/* Copies n bytes from src to the position, growing the data when needed, and
 * advances the position. -1 for a null src, -2 when the buffer cannot grow,
 * -7 for n < 0. */
int32_t MemStream_Write(HMEMSTREAM__* stream, const void* src, int64_t n);

/* Replaces the contents with the bytes of a file (path in UTF-8) and sets
 * the position to 0. Failures also write a message to standard error:
 * -3 "File error!" (cannot open), -2 "Memory error!" (empty file or out of
 * memory), -4 "Reading error!" (short read). */
int32_t MemStream_LoadFromFileA(HMEMSTREAM__* stream, const char* fileName);
/* The same with a zero-terminated UTF-16 path; an ill-formed path is -3. */
int32_t MemStream_LoadFromFileW(HMEMSTREAM__* stream, const char16_t* fileName);
/* Writes the bytes 0 ... size - 1 to a file (created or truncated). Failures
 * also write a message to standard error: -3 "File error!" (cannot open),
 * -5 "Writing error!" (short write, or the file cannot be flushed). */
int32_t MemStream_SaveToFileA(HMEMSTREAM__* stream, const char* fileName);
int32_t MemStream_SaveToFileW(HMEMSTREAM__* stream, const char16_t* fileName);

/* Internal: the capacity rule for n > 0 (-2 when the reallocation fails);
 * n = 0 frees the buffer and zeroes size, capacity and position; -7 for n < 0. */
int32_t MemStream__SetCapacity(HMEMSTREAM__* stream, int64_t n);
/* Internal: the record behind a handle. */
void* MemStream__GetResource(HMEMSTREAM__* stream);
/* Internal: 1 when the handle is null or its key is not the stream's, else 0. */
int32_t MemStream__IsInvalidHandle(HMEMSTREAM__* stream);

#ifdef __cplusplus
}
#endif

#endif
