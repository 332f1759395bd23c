// TDrawList: a frame's drawing operations in painting order, kept in chunks
// so that several threads can fill them at once, and drawn band by band.
//
// Each chunk records its operations (rectangle fills, lines, polygons) with
// the rows they may touch and sorts them into the bands they meet, keeping
// their order. Drawing runs one task per band of rows; each band goes through
// the chunks in order and draws its operations clipped to its rows, so every
// pixel ends with the last operation that covers it, as if everything had
// been drawn one after the other. The pixels do not depend on the number of
// bands.
//
// Storage is kept from frame to frame: once the buffers have grown to a
// frame's size, later frames of that size allocate nothing.
//
// Threads: different chunks may be filled at once (one thread per chunk);
// Draw runs the bands on torvane::ParallelFor.
#ifndef TORVANE_DISPLAY_DRAW_LIST_INTERNAL_H
#define TORVANE_DISPLAY_DRAW_LIST_INTERNAL_H

#include <cstdint>
#include <memory>
#include <vector>

#include "display/raster_internal.h"
#include "foundation/zk_types.h"

namespace torvane::display {

// One chunk of operations.
class TDrawChunk {
public:
    // Forgets the operations; width x height is the target they are for
    // (operations entirely outside it are dropped when added).
    void Reset(int32_t width, int32_t height);

    // Fill [left, right) x [top, bottom).
    void AddFillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t pixel);
    // A line without its last pixel.
    void AddLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint32_t pixel);
    // Room for a polygon of n points; fill the points, then call
    // CommitPolygon (or nothing to drop it).
    _ZK_VEC2D_I32* BeginPolygon(uint32_t n);
    // The polygon of the last BeginPolygon: filled with fill, then outlined
    // with outlineWidth-pixel lines of outline when outlineWidth > 0.
    void CommitPolygon(uint32_t fill, int32_t outlineWidth, uint32_t outline);

    // Sorts the operations into bands of bandHeight rows (numBands of them).
    void Bin(int32_t bandHeight, uint32_t numBands);
    // True when the last Bin used this layout and nothing was added since.
    bool IsBinned(int32_t bandHeight, uint32_t numBands) const {
        return binHeight_ == bandHeight && binCount_ == numBands;
    }
    // Draws the operations of band b (after Bin) into target, clipped to rows.
    void DrawBand(const TRasterTarget& target, uint32_t b, TRasterBand rows,
                  TRasterScratch& scratch) const;

    uint32_t NumOps() const { return uint32_t(ops_.size()); }

private:
    enum class TKind : uint8_t { FillRect, Line, Polygon };
    struct TOp {
        TKind Kind;
        int32_t Width;  // line width; outline width of a polygon (0: none)
        uint32_t Fill;  // pixel of a fill or line
        uint32_t Pen;   // pixel of a polygon's outline
        uint32_t First; // first point in points_
        uint32_t Count; // points
        int32_t Top;    // rows the operation may touch: [Top, Bottom)
        int32_t Bottom;
    };
    // Keeps op when its box [x0, x1) x [y0, y1) meets the target.
    void Push(const TOp& op, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

    int32_t width_ = 0, height_ = 0;
    std::vector<_ZK_VEC2D_I32> points_;
    std::vector<TOp> ops_;
    uint32_t pendingFirst_ = 0, pendingCount_ = 0;
    std::vector<uint32_t> bandStart_; // numBands + 1 offsets into bandOps_
    std::vector<uint32_t> bandOps_;   // op indices, band by band, in order
    int32_t binHeight_ = 0;           // the layout of the last Bin (0: none)
    uint32_t binCount_ = 0;
};

// The chunks of one frame and the banded drawing.
class TDrawList {
public:
    TDrawList();
    ~TDrawList();

    // Starts a frame for a width x height target: no chunks.
    void Reset(int32_t width, int32_t height);
    // Appends n empty chunks and returns the index of the first.
    uint32_t AddChunks(uint32_t n);
    TDrawChunk& Chunk(uint32_t i) { return *chunks_[i]; }

    // The band layout for numBands bands (0: automatic) over the target.
    void SetBands(uint32_t numBands);
    int32_t BandHeight() const { return bandHeight_; }
    uint32_t NumBands() const { return numBands_; }

    // Draws every chunk into target, one task per band, on at most threads
    // threads (0: one per logical processor). Chunks not yet binned for the
    // current layout are binned first.
    void Draw(const TRasterTarget& target, uint32_t threads = 0);

private:
    int32_t width_ = 0, height_ = 0;
    std::vector<std::unique_ptr<TDrawChunk>> chunks_; // kept across frames
    uint32_t numChunks_ = 0;
    int32_t bandHeight_ = 1;
    uint32_t numBands_ = 1;
    std::vector<TRasterScratch> scratch_; // one per band
};

} // namespace torvane::display

#endif
