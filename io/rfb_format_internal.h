// The byte layout shared by the RFB writer and the tile files: little-endian
// numbers, and the RFB file's 8-byte size header (width, then height, as
// uint32) in front of its float4 rows. The merge's output equals the RFB of
// the same render byte for byte because both write it through these.
#ifndef TORVANE_IO_RFB_FORMAT_INTERNAL_H
#define TORVANE_IO_RFB_FORMAT_INTERNAL_H

#include <cstdint>

namespace torvane::io::rfb_format {

inline void PutU32(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint32_t GetU32(const uint8_t* in) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
    return v;
}

// The size header of an RFB file of width x height pixels.
inline void RfbHeader(uint32_t width, uint32_t height, uint8_t out[8]) {
    PutU32(out, width);
    PutU32(out + 4, height);
}

} // namespace torvane::io::rfb_format

#endif
