// The platform without a display: message boxes are written to standard
// error and recorded, the Escape state is a flag that tests set.
#ifndef TORVANE_PLATFORM_PLATFORM_HEADLESS_H
#define TORVANE_PLATFORM_PLATFORM_HEADLESS_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

class TPlatformHeadless : public TPlatform {
public:
    // Writes "caption: text" (or the text alone) to standard error and keeps
    // the text for Messages(). Thread-safe.
    void Message_Show(const std::string& text, const std::string& caption = std::string(),
                      TMessageKind kind = TMessageKind::Info) override;
    bool Key_IsEscapeDown() override;

    // Sets what Key_IsEscapeDown answers. Thread-safe.
    void Key_SetEscapeDown(bool down);
    // The texts shown so far, oldest first. Thread-safe.
    std::vector<std::string> Messages() const;
    void ClearMessages();
    // When false, messages are only recorded, not printed. Default true.
    void SetEcho(bool echo);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::atomic<bool> escape_{false};
    std::atomic<bool> echo_{true};
};

// The headless platform instance that TPlatform::Get() returns by default.
TPlatformHeadless& PlatformHeadless();

#endif
