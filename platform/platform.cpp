/*
 * Keeps one process-wide platform pointer and supplies both the base class's fallback services and
 * the complete headless platform. Get reads the pointer on each call, so a Set shows at the next
 * Get, and a null pointer leads to the shared headless object. That object guards its message list
 * with a mutex, while its two flags are atomics read outside any lock.
 */
#include "platform/platform.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/platform_headless.h"

namespace {
std::atomic<TPlatform*> g_platform{nullptr};
} // namespace

void TPlatform::Window_Present(HPLATFORM_WINDOW, const uint32_t*, int32_t, int32_t, int32_t) {}

void TPlatform::Window_Update(HPLATFORM_WINDOW) {}

uint32_t TPlatform::System_GetProcessorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; 1 keeps the promised minimum.
    return n == 0 ? 1u : static_cast<uint32_t>(n);
}

void TPlatform::System_Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

TPlatform& TPlatform::Get() {
    TPlatform* p = g_platform.load(std::memory_order_acquire);
    return p != nullptr ? *p : PlatformHeadless();
}

void TPlatform::Set(TPlatform* platform) {
    // Pairs with the acquire load in Get: a thread that sees the new pointer also sees the object
    // as it was built before Set.
    g_platform.store(platform, std::memory_order_release);
}

void TPlatformHeadless::Message_Show(const std::string& text, const std::string& caption,
                                     TMessageKind) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The caption is not recorded. Printing stays under the same lock, so the printed order
    // matches the list.
    messages_.push_back(text);
    if (echo_.load(std::memory_order_relaxed)) {
        if (caption.empty())
            std::fprintf(stderr, "%s\n", text.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
}

bool TPlatformHeadless::Key_IsEscapeDown() {
    return escape_.load(std::memory_order_relaxed);
}

void TPlatformHeadless::Key_SetEscapeDown(bool down) {
    escape_.store(down, std::memory_order_relaxed);
}

std::vector<std::string> TPlatformHeadless::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

void TPlatformHeadless::ClearMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}

void TPlatformHeadless::SetEcho(bool echo) {
    echo_.store(echo, std::memory_order_relaxed);
}

TPlatformHeadless& PlatformHeadless() {
    static TPlatformHeadless instance;
    return instance;
}
