// A 32-bit display bitmap: blue, green, red and a zero byte per pixel, rows
// top to bottom without padding, guarded by a canvas lock.
//
// Workers write finished blocks into it under the lock; the user-interface
// thread copies it to the screen under the same lock (through a QImage over
// the same pixels in the application). The lock is recursive and counted, so
// a writer can wait politely while LockCount() is above zero before locking.
#ifndef TORVANE_PLATFORM_DISPLAY_BITMAP_H
#define TORVANE_PLATFORM_DISPLAY_BITMAP_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class TDisplayBitmap {
public:
    TDisplayBitmap() = default;
    TDisplayBitmap(const TDisplayBitmap&) = delete;
    TDisplayBitmap& operator=(const TDisplayBitmap&) = delete;

    // Resizes to width x height (negative sizes count as 0) and fills with
    // black. Returns false when the pixels cannot be allocated (the bitmap is
    // then empty). Takes the lock itself. Thread-safe.
    bool SetSize(int32_t width, int32_t height);

    // The canvas lock. Thread-safe; recursive within one thread.
    void Lock();
    void Unlock();
    // How many holds of the lock are outstanding (0 when free). Thread-safe.
    int32_t LockCount() const { return lockCount_.load(std::memory_order_acquire); }

    // Size in pixels. Read under the lock when another thread may resize.
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // First pixel of row y (0 at the top); pixels are 0x00RRGGBB words.
    // Only under the lock while other threads may write.
    uint32_t* Row(int32_t y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* Row(int32_t y) const {
        return pixels_.data() + static_cast<size_t>(y) * width_;
    }
    uint32_t* Pixels() { return pixels_.data(); }

private:
    std::recursive_mutex mutex_;
    std::atomic<int32_t> lockCount_{0};
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
};

// Holds the canvas lock for a scope.
class TDisplayBitmapLock {
public:
    explicit TDisplayBitmapLock(TDisplayBitmap& bitmap) : bitmap_(bitmap) { bitmap_.Lock(); }
    ~TDisplayBitmapLock() { bitmap_.Unlock(); }
    TDisplayBitmapLock(const TDisplayBitmapLock&) = delete;
    TDisplayBitmapLock& operator=(const TDisplayBitmapLock&) = delete;

private:
    TDisplayBitmap& bitmap_;
};

#endif
