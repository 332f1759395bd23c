// Test helper: makes memory allocations fail for a while by capping the
// process's address space, so tests can drive the out-of-memory paths of the
// C libraries without a hook in production code.
#ifndef TORVANE_TESTING_ALLOC_LIMIT_H
#define TORVANE_TESTING_ALLOC_LIMIT_H

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace alloc_limit {

// Why an address-space cap cannot be used in this process, or "" when it can.
// Under AddressSanitizer a failed mapping ends the process unless the
// allocator is told to return null instead.
inline std::string Unavailable() {
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options == nullptr || std::strstr(options, "allocator_may_return_null=1") == nullptr)
        return "AddressSanitizer aborts on a failed allocation unless "
               "ASAN_OPTIONS has allocator_may_return_null=1";
#endif
    return "";
}

// True in a sanitizer build, whose allocator reserves its small-block pools up
// front: an address-space cap makes only large requests fail there.
inline bool SmallBlocksCannotFail() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

inline size_t CurrentAddressSpace() {
    size_t pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%zu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Caps the address space at its current size plus headroom bytes while it
// lives; the old limit comes back on destruction. Nothing that allocates
// (gtest assertions included) belongs inside its scope.
class Scope {
public:
    explicit Scope(size_t headroom) {
        ok_ = getrlimit(RLIMIT_AS, &old_) == 0;
        const size_t now = CurrentAddressSpace();
        if (!ok_ || now == 0) {
            ok_ = false;
            return;
        }
        rlimit capped = old_;
        capped.rlim_cur = now + headroom;
        ok_ = setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~Scope() {
        if (ok_) setrlimit(RLIMIT_AS, &old_);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    bool Active() const { return ok_; }

private:
    rlimit old_{};
    bool ok_ = false;
};

} // namespace alloc_limit

#endif
