// Pieces of the tile file format shared by its reader, writer and merge.
#ifndef TORVANE_IO_RFB_TILE_INTERNAL_H
#define TORVANE_IO_RFB_TILE_INTERNAL_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "io/rfb_tile.h"

namespace torvane::io::rfb_tile {

// The signature and the size of the fixed part of the header.
constexpr char kSignature[8] = {'T', 'V', 'R', 'F', 'B', 'T', '0', '1'};
constexpr uint32_t kHeaderSize = 52;

// What is wrong with a header ("a tile rectangle ... outside the image"), or
// an empty string when it is within the format's limits.
std::string CheckHeader(const TRfbTileHeader& header);
// The bytes of the header's rectangle of pixels.
uint64_t PixelBytes(const TRfbTileHeader& header);
// text with control characters and malformed UTF-8 replaced by '?', fit to
// be shown on a terminal.
std::string Printable(const std::string& text);
// A file name as messages show it: printable, in single quotes.
std::string Quoted(const std::string& file);
// Reads and checks the header of the open file f, opened from file, and its
// size; f is left at the first pixel.
int32_t ReadHeader(std::FILE* f, const std::string& file, TRfbTileHeader* out, std::string* reason);

} // namespace torvane::io::rfb_tile

#endif
