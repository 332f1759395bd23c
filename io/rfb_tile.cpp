// The tile file's header, its writer and reader, the RFB writer of a merged
// image and the fingerprint hash. The merge is in rfb_tile_merge.cpp.
#include "io/rfb_tile.h"

#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "io/atomic_file.h"
#include "io/rfb_format_internal.h"
#include "io/rfb_tile_internal.h"

// The header numbers are put together byte by byte and would suit any machine; the pixel rows go
// straight from memory to the file and need this.
static_assert(std::endian::native == std::endian::little,
              "the files' numbers and floats are written as they lie in memory");
// PixelBytes counts 16 bytes for each pixel while the writers use sizeof, so padding in the struct
// would make written files fail the size check in ReadHeader.
static_assert(sizeof(_ZK_VEC4D_F32) == 16, "a pixel is four float32");

namespace torvane::io::rfb_tile {

namespace {

using rfb_format::GetU32;
using rfb_format::PutU32;

void PutU64(uint8_t* out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t GetU64(const uint8_t* in) {
    uint64_t v = 0;
    // The cast comes before the shift: a byte promoted to int could not be shifted by 32 or more.
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
    return v;
}

// Returns the status it is given, so that a caller can set the message and leave in one statement.
// A null reason just drops the text.
int32_t Fail(std::string* reason, int32_t status, const std::string& text) {
    if (reason != nullptr) *reason = text;
    return status;
}

} // namespace

// Returns an empty string for a usable header, otherwise a phrase that callers put after "cannot
// write " or "it gives ". Writer and reader share it, so the writer refuses what the reader would
// not accept.
std::string CheckHeader(const TRfbTileHeader& h) {
    if (h.Width == 0 || h.Height == 0 || h.Width > RFBT_MAX_SIDE || h.Height > RFBT_MAX_SIDE)
        return "an image of " + std::to_string(h.Width) + " x " + std::to_string(h.Height) +
               " pixels";
    // Right and Bottom are exclusive: in an image 100 wide, Left 0 and Right 100 is the full
    // width. The strict comparisons also guarantee at least one pixel and keep the unsigned
    // differences taken elsewhere from wrapping.
    if (!(h.Left < h.Right && h.Right <= h.Width && h.Top < h.Bottom && h.Bottom <= h.Height))
        return "a tile rectangle (" + std::to_string(h.Left) + ", " + std::to_string(h.Top) +
               ") - (" + std::to_string(h.Right) + ", " + std::to_string(h.Bottom) +
               ") outside the image";
    // There can be no more tiles than image rows, and indices count from 0, so the last valid one
    // is TileCount - 1.
    if (h.TileCount == 0 || h.TileCount > h.Height || h.TileIndex >= h.TileCount)
        return "tile " + std::to_string(h.TileIndex) + " of " + std::to_string(h.TileCount);
    if (h.Description.size() > RFBT_MAX_DESCRIPTION)
        return "a description of " + std::to_string(h.Description.size()) + " bytes";
    return std::string();
}

uint64_t PixelBytes(const TRfbTileHeader& h) {
    // Starting with a 64-bit 16 keeps the whole product in 64 bits; a 300 x 200 tile gives
    // 960,000. The rectangle must have passed CheckHeader, as a reversed one would wrap.
    return uint64_t{16} * (h.Right - h.Left) * (h.Bottom - h.Top);
}

// Makes text fit for a message by decoding one UTF-8 sequence at a time and copying it unchanged
// or replacing it with a single '?'. The bytes C3 A9 decode to 0xE9 and are copied; C2 9B decodes
// to the control character 0x9B and becomes one '?'.
std::string Printable(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The length of a well-formed UTF-8 sequence starting here, 0 if none.
        size_t n = c < 0x80           ? 1
                   : (c >> 5) == 0x6  ? 2
                   : (c >> 4) == 0xE  ? 3
                   : (c >> 3) == 0x1E ? 4
                                      : 0;
        // A sequence cut off by the end of the text counts as malformed; this must come before the
        // loop below, which reads its later bytes.
        if (i + n > text.size()) n = 0;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) n = 0;
        // The mask strips the length bits from the first byte: for n = 2 it is 0x1F, so C3 leaves
        // 3, and each later byte adds six bits.
        uint32_t code = n == 1 ? c : n == 0 ? 0 : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) code = code << 6 | (text[i + k] & 0x3F);
        // Control characters (C0, DEL, C1) and malformed bytes would reach a
        // terminal as they are: they become '?'.
        if (n == 0 || code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            out += '?';
            // A malformed byte is skipped alone, since the next one may start a good sequence;
            // advancing by n = 0 would never end.
            i += n == 0 ? 1 : n;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

std::string Quoted(const std::string& file) {
    return "'" + Printable(file) + "'";
}

// Expects f at the start of the file and leaves it at the first pixel when it succeeds. *out is
// assigned only after the last check, so a failure leaves it as it was. Closing f is up to the
// caller.
int32_t ReadHeader(std::FILE* f, const std::string& file, TRfbTileHeader* out,
                   std::string* reason) {
    const std::string name = Quoted(file);
    uint8_t fixed[kHeaderSize];
    const size_t got = std::fread(fixed, 1, sizeof fixed, f);
    if (got != sizeof fixed && std::ferror(f))
        return Fail(reason, RFBT_E_FILE,
                    "cannot read " + name + ": " + std::generic_category().message(errno));
    // A file shorter than the header is reported as a foreign file, not as a read error. The
    // length is tested first because memcmp would otherwise look at bytes that were not read.
    if (got != sizeof fixed || std::memcmp(fixed, kSignature, sizeof kSignature) != 0)
        return Fail(reason, RFBT_E_FORMAT, name + " is not a tile file");
    TRfbTileHeader h;
    h.Width = GetU32(fixed + 8);
    h.Height = GetU32(fixed + 12);
    h.Left = GetU32(fixed + 16);
    h.Top = GetU32(fixed + 20);
    h.Right = GetU32(fixed + 24);
    h.Bottom = GetU32(fixed + 28);
    h.TileIndex = GetU32(fixed + 32);
    h.TileCount = GetU32(fixed + 36);
    h.Fingerprint = GetU64(fixed + 40);
    const uint32_t length = GetU32(fixed + 48);
    // Checked before the resize, so a damaged length cannot ask for gigabytes of memory.
    if (length > RFBT_MAX_DESCRIPTION)
        return Fail(reason, RFBT_E_FORMAT,
                    name + " is damaged: it gives a description of " + std::to_string(length) +
                        " bytes");
    h.Description.resize(length);
    if (length != 0 && std::fread(h.Description.data(), 1, length, f) != length)
        return Fail(reason, RFBT_E_FORMAT, name + " is damaged: it ends inside its header");
    // Has to precede PixelBytes below, which relies on an ordered rectangle.
    const std::string wrong = CheckHeader(h);
    if (!wrong.empty()) return Fail(reason, RFBT_E_FORMAT, name + " is damaged: it gives " + wrong);

    struct stat st {};
    if (::fstat(::fileno(f), &st) != 0)
        return Fail(reason, RFBT_E_FILE,
                    "cannot read " + name + ": " + std::generic_category().message(errno));
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const uint64_t expected = kHeaderSize + length + PixelBytes(h);
    // The size must match exactly, so both a cut file and one with extra bytes at its end are
    // refused. A 4 x 2 tile with a 5-byte description needs kHeaderSize + 5 + 128 bytes.
    if (size != expected)
        return Fail(reason, RFBT_E_FORMAT,
                    name + " is damaged: " + std::to_string(size) + " bytes instead of " +
                        std::to_string(expected) + " for its " + std::to_string(h.Right - h.Left) +
                        " x " + std::to_string(h.Bottom - h.Top) + " pixels");
    *out = std::move(h);
    return RFBT_OK;
}

} // namespace torvane::io::rfb_tile

using namespace torvane::io::rfb_tile;

// The strings are literals: callers must not free them, and an unlisted status still gets text
// instead of null.
const char* RFBT_StatusString(int32_t status) {
    switch (status) {
    case RFBT_OK: return "success";
    case RFBT_E_ARGUMENT: return "invalid argument";
    case RFBT_E_FILE: return "file error";
    case RFBT_E_FORMAT: return "not a tile file or a damaged one";
    case RFBT_E_MEMORY: return "out of memory";
    case RFBT_E_FOREIGN: return "parts of another render";
    case RFBT_E_DUPLICATE: return "tile given twice";
    case RFBT_E_MISSING: return "missing tile";
    case RFBT_E_COVERAGE: return "parts that do not cover the image once";
    default: return "unknown";
    }
}

// Each byte is mixed in and the result multiplied modulo 2^64, so byte order matters. Passing the
// result back in as hash continues it: two calls over two pieces equal one call over both joined.
// A size of 0 returns hash unchanged.
uint64_t RFBT_Fingerprint(uint64_t hash, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

// Calls rows once for each image row from Top to Bottom - 1, in that order; y counts from the top
// of the image, not of the tile. Each call must fill Right - Left pixels of a buffer that is
// reused for the next row. Returning false stops the writing.
int32_t RFBT_Write(const std::string& file, const TRfbTileHeader& header,
                   const std::function<bool(uint32_t y, _ZK_VEC4D_F32* out)>& rows,
                   std::string* reason) {
    if (file.empty() || !rows) return Fail(reason, RFBT_E_ARGUMENT, "no file or no rows");
    const std::string wrong = CheckHeader(header);
    if (!wrong.empty()) return Fail(reason, RFBT_E_ARGUMENT, "cannot write " + wrong);

    uint8_t fixed[kHeaderSize];
    std::memcpy(fixed, kSignature, sizeof kSignature);
    // These offsets mirror the ones in ReadHeader; moving a field means changing both.
    PutU32(fixed + 8, header.Width);
    PutU32(fixed + 12, header.Height);
    PutU32(fixed + 16, header.Left);
    PutU32(fixed + 20, header.Top);
    PutU32(fixed + 24, header.Right);
    PutU32(fixed + 28, header.Bottom);
    PutU32(fixed + 32, header.TileIndex);
    PutU32(fixed + 36, header.TileCount);
    PutU64(fixed + 40, header.Fingerprint);
    PutU32(fixed + 48, static_cast<uint32_t>(header.Description.size()));

    std::vector<_ZK_VEC4D_F32> row;
    try {
        // Allocated before the file is begun, so running out of memory here leaves the target
        // untouched and gets its own status.
        row.resize(header.Right - header.Left);
    } catch (const std::bad_alloc&) {
        return Fail(reason, RFBT_E_MEMORY, "out of memory writing " + Quoted(file));
    }
    // The writer callback can only answer false, so this flag tells a failed row source from a
    // failed write.
    bool rowsFailed = false;
    std::string why;
    const bool saved = torvane::io::WriteFileAtomically(
        file,
        [&](std::FILE* f) {
            if (std::fwrite(fixed, 1, sizeof fixed, f) != sizeof fixed) return false;
            const size_t length = header.Description.size();
            if (std::fwrite(header.Description.data(), 1, length, f) != length) return false;
            for (uint32_t y = header.Top; y < header.Bottom; ++y) {
                if (!rows(y, row.data())) {
                    rowsFailed = true;
                    return false;
                }
                if (std::fwrite(row.data(), sizeof row[0], row.size(), f) != row.size())
                    return false;
            }
            return true;
        },
        &why);
    // Tested before saved, whose general message would hide the real cause.
    if (rowsFailed)
        return Fail(reason, RFBT_E_FILE, "the rows for " + Quoted(file) + " could not be had");
    if (!saved)
        return Fail(reason, RFBT_E_FILE, why.empty() ? "cannot write " + Quoted(file) : why);
    return RFBT_OK;
}

int32_t RFBT_ReadHeader(const std::string& file, TRfbTileHeader* out, std::string* reason) {
    if (file.empty() || out == nullptr) return Fail(reason, RFBT_E_ARGUMENT, "no file");
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr)
        return Fail(reason, RFBT_E_FILE,
                    "cannot open " + Quoted(file) + ": " + std::generic_category().message(errno));
    // The status is kept so that the file is closed on success and failure alike; any message
    // using errno is already built before fclose can change it.
    const int32_t status = ReadHeader(f, file, out, reason);
    std::fclose(f);
    return status;
}

int32_t RFBT_SaveImage(const std::string& file, const TRfbImage& image, std::string* reason) {
    // The cast makes the product a size_t: in 32 bits, 65536 x 65536 would wrap to 0 and match an
    // empty pixel list.
    if (file.empty() || image.Width == 0 || image.Height == 0 ||
        image.Pixels.size() != static_cast<size_t>(image.Width) * image.Height)
        return Fail(reason, RFBT_E_ARGUMENT, "no image to write");
    uint8_t size[8];
    torvane::io::rfb_format::RfbHeader(image.Width, image.Height, size);
    std::string why;
    const bool saved = torvane::io::WriteFileAtomically(
        file,
        [&](std::FILE* f) {
            // The pixels follow only if the size header was written in full; a 2 x 1 image makes 8
            // + 32 = 40 bytes.
            return std::fwrite(size, 1, sizeof size, f) == sizeof size &&
                   std::fwrite(image.Pixels.data(), sizeof image.Pixels[0], image.Pixels.size(),
                               f) == image.Pixels.size();
        },
        &why);
    if (!saved)
        return Fail(reason, RFBT_E_FILE, why.empty() ? "cannot write " + Quoted(file) : why);
    return RFBT_OK;
}
