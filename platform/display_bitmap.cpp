/*
 * Implements resizing and the counted recursive lock of the display bitmap; SetSize runs under
 * that same lock.
 */
#include "platform/display_bitmap.h"

#include <new>

bool TDisplayBitmap::SetSize(int32_t width, int32_t height) {
    TDisplayBitmapLock lock(*this);
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    try {
        pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    } catch (const std::bad_alloc&) {
        pixels_.clear();
        pixels_.shrink_to_fit();
        width_ = height_ = 0;
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

void TDisplayBitmap::Lock() {
    mutex_.lock();
    lockCount_.fetch_add(1, std::memory_order_acq_rel);
}

void TDisplayBitmap::Unlock() {
    // Lowered before the mutex is released, so the count changes only while the lock is held.
    lockCount_.fetch_sub(1, std::memory_order_acq_rel);
    mutex_.unlock();
}
