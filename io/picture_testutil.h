// Test helper: small pictures encoded in memory, so decoding tests know every
// pixel they expect. PNGs are written with stored (uncompressed) deflate
// blocks, GIFs with a plain LZW coder, BMP and JPEG with stb_image_write.
#ifndef TORVANE_IO_PICTURE_TESTUTIL_H
#define TORVANE_IO_PICTURE_TESTUTIL_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <stb/stb_image_write.h>

namespace torvane::io::test {

using Bytes = std::vector<uint8_t>;

struct TRgba {
    uint8_t r, g, b, a;
    bool operator==(const TRgba&) const = default;
};

// The asymmetric fixture: a 6 x 5 red "F" on blue, so a flip, a turn or a
// red/blue swap changes some pixel.
constexpr int kFixtureWidth = 6, kFixtureHeight = 5;
inline std::vector<TRgba> FixtureF() {
    static const char* rows[kFixtureHeight] = {"FFFF..", "F.....", "FFF...", "F.....", "F....."};
    std::vector<TRgba> out;
    for (const char* row : rows) {
        for (int x = 0; x < kFixtureWidth; ++x) {
            out.push_back(row[x] == 'F' ? TRgba{255, 0, 0, 255} : TRgba{0, 0, 255, 255});
        }
    }
    return out;
}

inline void PutU32BE(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}
inline void PutU16LE(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void PutPngChunk(Bytes& out, const char* type, const Bytes& data) {
    PutU32BE(out, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutU32BE(out, Crc32(body.data(), body.size()));
}

// A zlib stream of stored blocks.
inline Bytes ZlibStored(const Bytes& raw) {
    Bytes out = {0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - pos, 65535);
        out.push_back(pos + n == raw.size() ? 1 : 0);
        PutU16LE(out, static_cast<uint32_t>(n));
        PutU16LE(out, static_cast<uint32_t>(~n & 0xFFFF));
        out.insert(out.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutU32BE(out, b << 16 | a);
    return out;
}

// A PNG of the given colour type (0 grey, 2 RGB, 3 palette, 4 grey + alpha,
// 6 RGBA) and bit depth; samples holds the rows without filter bytes, 16-bit
// samples big-endian. palette / alpha: PLTE and tRNS contents (type 3).
inline Bytes EncodePng(uint32_t width, uint32_t height, uint8_t colourType, uint8_t bitDepth,
                       const Bytes& samples, const Bytes& palette = {}, const Bytes& alpha = {}) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutU32BE(header, width);
    PutU32BE(header, height);
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    PutPngChunk(out, "IHDR", header);
    if (!palette.empty()) PutPngChunk(out, "PLTE", palette);
    if (!alpha.empty()) PutPngChunk(out, "tRNS", alpha);
    const size_t rowBytes = height ? samples.size() / height : 0;
    Bytes raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        raw.insert(raw.end(), samples.begin() + y * rowBytes, samples.begin() + (y + 1) * rowBytes);
    }
    PutPngChunk(out, "IDAT", ZlibStored(raw));
    PutPngChunk(out, "IEND", {});
    return out;
}

// A GIF89a of palette indices (palette: 3 bytes per colour, 2 ... 256
// colours, a power of two).
inline Bytes EncodeGif(uint32_t width, uint32_t height, const Bytes& indices,
                       const Bytes& palette) {
    const uint32_t colours = static_cast<uint32_t>(palette.size() / 3);
    uint32_t bits = 1;
    while ((1u << bits) < colours) ++bits;
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    PutU16LE(out, width);
    PutU16LE(out, height);
    out.insert(out.end(), {static_cast<uint8_t>(0xF0 | (bits - 1)), 0, 0});
    out.insert(out.end(), palette.begin(), palette.end());
    out.push_back(0x2C);
    PutU16LE(out, 0);
    PutU16LE(out, 0);
    PutU16LE(out, width);
    PutU16LE(out, height);
    out.push_back(0);

    // LZW with codes growing from minCode + 1 bits, packed low bit first.
    const uint32_t minCode = bits < 2 ? 2 : bits;
    const uint32_t clear = 1u << minCode, end = clear + 1;
    Bytes packed;
    uint32_t acc = 0, accBits = 0, codeSize = minCode + 1, next = end + 1;
    auto emit = [&](uint32_t code) {
        acc |= code << accBits;
        accBits += codeSize;
        while (accBits >= 8) {
            packed.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            accBits -= 8;
        }
    };
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
    emit(clear);
    uint32_t prefix = indices.empty() ? 0 : indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        const auto key = std::make_pair(prefix, indices[i]);
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        if (next < 4096) {
            table[key] = next++;
            if (next > (1u << codeSize) && codeSize < 12) ++codeSize;
        } else {
            emit(clear);
            table.clear();
            codeSize = minCode + 1;
            next = end + 1;
        }
        prefix = indices[i];
    }
    emit(prefix);
    emit(end);
    if (accBits > 0) packed.push_back(static_cast<uint8_t>(acc));

    out.push_back(static_cast<uint8_t>(minCode));
    for (size_t pos = 0; pos < packed.size(); pos += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - pos);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), packed.begin() + pos, packed.begin() + pos + n);
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

inline void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// BMP (24-bit) and JPEG (quality 100) of RGB pixels, through stb_image_write.
inline Bytes EncodeBmp(int width, int height, const Bytes& rgb) {
    Bytes out;
    stbi_write_bmp_to_func(AppendBytes, &out, width, height, 3, rgb.data());
    return out;
}
inline Bytes EncodeJpeg(int width, int height, const Bytes& rgb) {
    Bytes out;
    stbi_write_jpg_to_func(AppendBytes, &out, width, height, 3, rgb.data(), 100);
    return out;
}
inline Bytes EncodeTga(int width, int height, const Bytes& rgb) {
    Bytes out;
    stbi_write_tga_to_func(AppendBytes, &out, width, height, 3, rgb.data());
    return out;
}

// The fixture's pixels as packed RGB samples.
inline Bytes FixtureRgb() {
    Bytes out;
    for (const TRgba& p : FixtureF()) out.insert(out.end(), {p.r, p.g, p.b});
    return out;
}

} // namespace torvane::io::test

// The name the scene tests use for these helpers.
namespace picture_test = torvane::io::test;

#endif
