// Partial float images (.rfbt): one tile of a render spread over many
// machines, and the merge of the tiles into the raw float bitmap (RFB) that
// one machine rendering the whole image would have written.
//
// Layout, little-endian, no padding:
//   offset  size  field
//        0     8  signature "TVRFBT01"
//        8     4  image width W, 1 ... 65535
//       12     4  image height H, 1 ... 65535
//       16    16  the tile's rectangle: Left, Top, Right, Bottom (uint32,
//                 Right and Bottom exclusive; Left < Right <= W,
//                 Top < Bottom <= H)
//       32     4  tile index I (0 based)
//       36     4  tile count N (I < N)
//       40     8  fingerprint of the scene and the render settings
//       48     4  length L of the description, 0 ... 1024
//       52     L  description: what the fingerprint stands for, UTF-8, shown
//                 in messages ("demo scene, 1024 x 512, ...")
//   52 + L        Bottom - Top rows from the top, each Right - Left pixels of
//                 four float32 (red, green, blue, alpha; linear, unclamped),
//                 exactly as in an RFB file
// The size is 52 + L + 16 (Right - Left) (Bottom - Top) bytes.
//
// Tile files come from other machines: every size, rectangle and count in
// them is checked before it is used, and the merge allocates the image only
// once the parts' rectangles are known to cover it exactly (so never more
// than the parts' own pixels).
//
// Threads: every function may run on any thread; functions on different
// files may run at once.
#ifndef TORVANE_IO_RFB_TILE_H
#define TORVANE_IO_RFB_TILE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/zk_types.h"

// Status codes.
#define RFBT_OK 0
#define RFBT_E_ARGUMENT (-1)  // null or empty argument, or a header that cannot be written
#define RFBT_E_FILE (-2)      // a file could not be opened, read or written
#define RFBT_E_FORMAT (-3)    // not a tile file, or a damaged one
#define RFBT_E_MEMORY (-4)    // the image could not be held in memory
#define RFBT_E_FOREIGN (-5)   // parts of different scenes, settings or tilings
#define RFBT_E_DUPLICATE (-6) // one tile given twice
#define RFBT_E_MISSING (-7)   // a tile missing
#define RFBT_E_COVERAGE (-8)  // rectangles that overlap or leave pixels uncovered

// Largest image side a tile file may give.
#define RFBT_MAX_SIDE 65535u
// Longest description a tile file may hold, in bytes.
#define RFBT_MAX_DESCRIPTION 1024u

// What a tile file says about itself.
struct TRfbTileHeader {
    uint32_t Width = 0, Height = 0; // the whole image
    uint32_t Left = 0, Top = 0;     // the tile's rectangle in the image
    uint32_t Right = 0, Bottom = 0; // exclusive
    uint32_t TileIndex = 0;
    uint32_t TileCount = 0;
    uint64_t Fingerprint = 0;
    std::string Description;
};

// A whole image in RFB order: Width x Height pixels, row 0 at the top.
struct TRfbImage {
    uint32_t Width = 0, Height = 0;
    std::vector<_ZK_VEC4D_F32> Pixels;
};

// A short name of a status code ("missing tile").
const char* RFBT_StatusString(int32_t status);

// Folds size bytes into a 64-bit FNV-1a hash; start from
// RFBT_FINGERPRINT_START and pass each result on to fold more.
#define RFBT_FINGERPRINT_START 14695981039346656037ull
uint64_t RFBT_Fingerprint(uint64_t hash, const void* data, size_t size);

// Writes a tile file at file (UTF-8 path, used as given) from header and
// rows: rows(y, out) fills out with the Right - Left pixels of image row y
// from column Left, for y from Top to Bottom - 1, and returns false when it
// cannot. The file is written under a temporary name and renamed into place
// when complete, so a failure leaves nothing behind. RFBT_OK, RFBT_E_ARGUMENT
// for a header outside the limits above, RFBT_E_FILE, RFBT_E_MEMORY; *reason
// (when given) says what failed.
int32_t RFBT_Write(const std::string& file, const TRfbTileHeader& header,
                   const std::function<bool(uint32_t y, _ZK_VEC4D_F32* out)>& rows,
                   std::string* reason = nullptr);

// Reads and checks the header of the tile file at file, and that the file
// holds exactly the rectangle's pixels after it. RFBT_OK, RFBT_E_FILE,
// RFBT_E_FORMAT; *reason names the file and what is wrong.
int32_t RFBT_ReadHeader(const std::string& file, TRfbTileHeader* out,
                        std::string* reason = nullptr);

// Joins the tile files parts into *out after checking that they belong to
// one scene and settings (the same fingerprint, image size and tile count),
// that no tile is given twice or missing, and that their rectangles cover
// the image exactly once. On failure *out is left empty and *reason names
// every part or tile at fault, e.g. "tile 3/4 is missing (rows 380-511 not
// covered)" (tiles are counted from 0, as torvane-render --tile counts them);
// the status is that of the first check that failed: RFBT_E_FILE,
// RFBT_E_FORMAT, RFBT_E_FOREIGN, RFBT_E_DUPLICATE, RFBT_E_MISSING,
// RFBT_E_COVERAGE, RFBT_E_MEMORY, or RFBT_E_ARGUMENT for no parts.
int32_t RFBT_Merge(const std::vector<std::string>& parts, TRfbImage* out, std::string* reason);

// Writes image as an RFB file at file (width, height, the rows), through a
// temporary file renamed into place when complete. RFBT_OK,
// RFBT_E_ARGUMENT for an empty image, RFBT_E_FILE; *reason says what failed.
int32_t RFBT_SaveImage(const std::string& file, const TRfbImage& image,
                       std::string* reason = nullptr);

#endif
