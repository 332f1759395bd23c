// Test helper: the headless platform with a chosen processor count, so a
// test decides how many workers a render or a parallel loop starts.
#ifndef TORVANE_TESTING_HEADLESS_PLATFORM_H
#define TORVANE_TESTING_HEADLESS_PLATFORM_H

#include <cstdint>

#include "platform/platform.h"
#include "platform/platform_headless.h"

namespace render_test {

// Installs a headless platform that reports count logical processors (0:
// the machine's own count) while it lives.
class TProcessorCountScope {
public:
    explicit TProcessorCountScope(uint32_t count) : Platform(count) {
        Platform.SetEcho(false);
        TPlatform::Set(&Platform);
    }
    ~TProcessorCountScope() { TPlatform::Set(nullptr); }
    TProcessorCountScope(const TProcessorCountScope&) = delete;
    TProcessorCountScope& operator=(const TProcessorCountScope&) = delete;

private:
    class TCountedPlatform final : public TPlatformHeadless {
    public:
        explicit TCountedPlatform(uint32_t n) : N(n) {}
        uint32_t System_GetProcessorCount() override {
            return N != 0 ? N : TPlatform::System_GetProcessorCount();
        }

    private:
        uint32_t N;
    };
    TCountedPlatform Platform;
};

} // namespace render_test

#endif
