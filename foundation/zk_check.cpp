/*
 * Reports a failed invariant on standard error with its source position, then aborts.
 */
#include "foundation/zk_check.h"

#include <cstdio>
#include <cstdlib>

extern "C" void ZK__CheckFailed(const char* cond, const char* file, int line) {
    std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", cond, file, line);
    std::fflush(stderr);
    std::abort();
}
