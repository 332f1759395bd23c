/* Invariant checks for debug and sanitizer builds.
 *
 * TORVANE_DCHECK(cond) states something the code relies on. In trees built
 * with TORVANE_DEBUG_CHECKS (the debug, asan and tsan trees) a false
 * condition prints the condition, file and line to standard error and aborts;
 * in release builds the condition is not evaluated at all, so it costs nothing
 * and cannot change a result. Use it for internal invariants only, never for
 * outside input (files, user values): those are checked and reported. */
#ifndef TORVANE_FOUNDATION_ZK_CHECK_H
#define TORVANE_FOUNDATION_ZK_CHECK_H

#ifdef __cplusplus
extern "C" {
#endif

/* Prints "invariant failed: cond (file:line)" and aborts. */
void ZK__CheckFailed(const char* cond, const char* file, int line);

#ifdef __cplusplus
}
#endif

#if defined(TORVANE_DEBUG_CHECKS)
#define TORVANE_DCHECK(cond) ((cond) ? (void)0 : ZK__CheckFailed(#cond, __FILE__, __LINE__))
#else
/* Not evaluated; sizeof keeps the names in it used. */
#define TORVANE_DCHECK(cond) ((void)sizeof((cond) ? 1 : 0))
#endif

#endif
