/* String-block search helpers: find the first unit of a kind in a range of a
 * text. A forms take 8-bit text, W forms UTF-16 text (char16_t units).
 *
 * Every helper takes the text, an end index (<= 0: the text's length up to
 * its terminating zero) and a start index (< 0 counts as 0), searches
 * [start, end) and returns the index of the first matching unit, or -1 when
 * there is none (also for a null text). Lists are given with their length in
 * units, so a zero unit may be listed. "Name" units are the keyword
 * characters of the text formats: the letters B to Y, b to y and "_".
 * Reentrant; any thread may call. */
#ifndef TORVANE_IO_SBR_SEARCH_H
#define TORVANE_IO_SBR_SEARCH_H

#include <stdint.h>
#include <uchar.h>

#ifdef __cplusplus
extern "C" {
#endif

int64_t SBR_FindIndexOfFirst_CharA(const char* text, int64_t end, int64_t start, char c);
int64_t SBR_FindIndexOfFirst_NotCharA(const char* text, int64_t end, int64_t start, char c);
int64_t SBR_FindIndexOfFirst_CharInListA(const char* text, int64_t end, int64_t start,
                                         const char* list, int32_t listLength);
int64_t SBR_FindIndexOfFirst_NotCharInListA(const char* text, int64_t end, int64_t start,
                                            const char* list, int32_t listLength);
int64_t SBR_FindIndexOfFirst_NameA(const char* text, int64_t end, int64_t start);
int64_t SBR_FindIndexOfFirst_NotNameA(const char* text, int64_t end, int64_t start);

int64_t SBR_FindIndexOfFirst_CharW(const char16_t* text, int64_t end, int64_t start, char16_t c);
int64_t SBR_FindIndexOfFirst_NotCharW(const char16_t* text, int64_t end, int64_t start, char16_t c);
int64_t SBR_FindIndexOfFirst_CharInListW(const char16_t* text, int64_t end, int64_t start,
                                         const char16_t* list, int32_t listLength);
int64_t SBR_FindIndexOfFirst_NotCharInListW(const char16_t* text, int64_t end, int64_t start,
                                            const char16_t* list, int32_t listLength);
int64_t SBR_FindIndexOfFirst_NameW(const char16_t* text, int64_t end, int64_t start);
int64_t SBR_FindIndexOfFirst_NotNameW(const char16_t* text, int64_t end, int64_t start);

#ifdef __cplusplus
}
#endif

#endif
