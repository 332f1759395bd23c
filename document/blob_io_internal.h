// Little-endian reading and writing of the binary blobs in scene files.
#ifndef TORVANE_DOCUMENT_BLOB_IO_INTERNAL_H
#define TORVANE_DOCUMENT_BLOB_IO_INTERNAL_H

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace torvane::document {

// Appends 32-bit values (and arrays of them) in little-endian order.
class TBlobWriter {
public:
    explicit TBlobWriter(std::vector<uint8_t>* out) : out_(out) {}
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_->insert(out_->end(), b, b + n);
    }
    void U32(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Bytes(b, 4);
    }
    // count 32-bit words (floats or integers) from p.
    void Words(const void* p, size_t count) {
        if constexpr (std::endian::native == std::endian::little) {
            Bytes(p, count * 4);
        } else {
            const auto* b = static_cast<const uint8_t*>(p);
            for (size_t i = 0; i < count; ++i) {
                uint32_t v;
                std::memcpy(&v, b + i * 4, 4);
                U32(v);
            }
        }
    }

private:
    std::vector<uint8_t>* out_;
};

// Reads 32-bit values from a blob; every read is bounds-checked and a read
// past the end only makes Ok() false.
class TBlobReader {
public:
    TBlobReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Ok() const { return ok_; }
    size_t Remaining() const { return size_ - pos_; }
    bool Has(uint64_t bytes) const { return ok_ && bytes <= Remaining(); }
    bool Bytes(void* p, size_t n) {
        if (!Has(n)) return ok_ = false;
        std::memcpy(p, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    uint32_t U32() {
        uint8_t b[4] = {};
        Bytes(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    // count 32-bit words into p; false (and the reader failed) when fewer
    // than count * 4 bytes are left.
    bool Words(void* p, size_t count) {
        if (!Has(uint64_t(count) * 4)) return ok_ = false;
        if constexpr (std::endian::native == std::endian::little) {
            return Bytes(p, count * 4);
        } else {
            auto* b = static_cast<uint8_t*>(p);
            for (size_t i = 0; i < count; ++i) {
                const uint32_t v = U32();
                std::memcpy(b + i * 4, &v, 4);
            }
            return ok_;
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace torvane::document

#endif
