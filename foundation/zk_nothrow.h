// Null instead of std::bad_alloc: for C++ code that builds with containers
// behind an interface whose failure is a null result (C-linkage functions,
// geometry builders), so an exhausted heap never escapes as an exception.
// C++ only.
#ifndef TORVANE_FOUNDATION_ZK_NOTHROW_H
#define TORVANE_FOUNDATION_ZK_NOTHROW_H

#include <new>

namespace torvane {

// Runs build, a callable returning a pointer, and gives its result, or null
// when it throws std::bad_alloc. Any other exception is a fault and ends the
// program (the wrapper is noexcept).
template <class F>
auto NullOnBadAlloc(F&& build) noexcept -> decltype(build()) {
    try {
        return build();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace torvane

#endif
