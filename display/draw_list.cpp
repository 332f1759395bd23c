// TDrawList: chunks of operations, binned by band, drawn band by band.
#include "display/draw_list_internal.h"

#include <algorithm>

#include "platform/parallel_for.h"

namespace torvane::display {

namespace {

// Rows per band when the count is automatic: enough bands for the helper
// threads to share the work evenly, few enough that a band's walk through
// the chunks stays cheap.
constexpr int32_t kAutoBandHeight = 16;
// SetBands clamps to this as well as to the height. At 16 rows each, 1024 bands cover 16384 rows;
// a taller target gets taller bands instead of more of them.
constexpr uint32_t kMaxBands = 1024;

} // namespace

// ---- TDrawChunk ----

void TDrawChunk::Reset(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    points_.clear();
    ops_.clear();
    pendingFirst_ = pendingCount_ = 0;
    bandStart_.clear();
    bandOps_.clear();
    // A band count of 0 marks the chunk as not binned: SetBands yields at least one band, so
    // IsBinned is false for any layout it makes.
    binHeight_ = 0;
    binCount_ = 0;
}

// The box only decides whether op is kept; of it, just the clipped rows are stored. With a height
// of 100, rows -5 to 20 become Top 0, Bottom 20, so Bin never divides a negative row. The box is
// 64-bit so that callers can add line widths without overflow.
void TDrawChunk::Push(const TOp& op, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (x1 <= 0 || x0 >= width_) return;
    const int64_t top = std::max<int64_t>(y0, 0), bottom = std::min<int64_t>(y1, height_);
    if (top >= bottom) return;
    // A kept operation makes the last binning stale. A dropped one has returned above and leaves
    // it valid.
    binCount_ = 0;
    TOp kept = op;
    kept.Top = int32_t(top);
    kept.Bottom = int32_t(bottom);
    ops_.push_back(kept);
}

void TDrawChunk::AddFillRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                             uint32_t pixel) {
    if (left >= right || top >= bottom) return;
    // pendingFirst_ is the number of points owned by kept operations. Anything past it belongs to
    // a polygon begun but not committed, which is discarded here.
    points_.resize(pendingFirst_);
    pendingCount_ = 0;
    const uint32_t first = uint32_t(points_.size());
    points_.push_back({left, top});
    points_.push_back({right, bottom});
    const size_t before = ops_.size();
    Push({TKind::FillRect, 0, pixel, 0, first, 2, 0, 0}, left, top, right, bottom);
    // Push signals a dropped operation only by leaving the count unchanged. Its two points are
    // then taken back, so points_ does not grow with invisible shapes.
    if (ops_.size() == before) points_.resize(first);
    pendingFirst_ = uint32_t(points_.size());
}

void TDrawChunk::AddLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                         uint32_t pixel) {
    points_.resize(pendingFirst_);
    pendingCount_ = 0;
    if (width < 1) width = 1;
    x0 = ClampCoord(x0);
    y0 = ClampCoord(y0);
    x1 = ClampCoord(x1);
    y1 = ClampCoord(y1);
    const uint32_t first = uint32_t(points_.size());
    points_.push_back({x0, y0});
    points_.push_back({x1, y1});
    const size_t before = ops_.size();
    // The box is widened by the full width on each side, plus one because its far edges are
    // exclusive. A line from (10, 20) to (30, 20) of width 2 gives columns [8, 33) and rows [18,
    // 23). It must not be too small, since bands outside these rows never see the line.
    Push({TKind::Line, width, pixel, 0, first, 2, 0, 0}, int64_t(std::min(x0, x1)) - width,
         int64_t(std::min(y0, y1)) - width, int64_t(std::max(x0, x1)) + width + 1,
         int64_t(std::max(y0, y1)) + width + 1);
    if (ops_.size() == before) points_.resize(first);
    pendingFirst_ = uint32_t(points_.size());
}

// pendingFirst_ stays put until the commit, so a second call replaces the first polygon. The
// pointer leads into points_ and is good only until the next call that adds to or resets this
// chunk.
_ZK_VEC2D_I32* TDrawChunk::BeginPolygon(uint32_t n) {
    points_.resize(size_t(pendingFirst_) + n);
    pendingCount_ = n;
    return points_.data() + pendingFirst_;
}

void TDrawChunk::CommitPolygon(uint32_t fill, int32_t outlineWidth, uint32_t outline) {
    const uint32_t first = pendingFirst_, n = pendingCount_;
    // Clearing the count makes a second commit without a new BeginPolygon take the branch below
    // and add nothing.
    pendingCount_ = 0;
    if (n < 3) {
        points_.resize(first);
        return;
    }
    _ZK_VEC2D_I32* p = points_.data() + first;
    int32_t xmin = kCoordLimit, ymin = kCoordLimit, xmax = -kCoordLimit, ymax = -kCoordLimit;
    for (uint32_t i = 0; i < n; ++i) {
        p[i].x = ClampCoord(p[i].x);
        p[i].y = ClampCoord(p[i].y);
        xmin = std::min(xmin, p[i].x);
        xmax = std::max(xmax, p[i].x);
        ymin = std::min(ymin, p[i].y);
        ymax = std::max(ymax, p[i].y);
    }
    // The margin covers the outline. For width 1 it is 2, so points in rows 10 to 20 give the row
    // range [8, 23); without an outline it would be [10, 21).
    const int64_t w = outlineWidth > 0 ? outlineWidth + 1 : 0;
    const size_t before = ops_.size();
    Push({TKind::Polygon, std::max(outlineWidth, 0), fill, outline, first, n, 0, 0}, xmin - w,
         ymin - w, int64_t(xmax) + w + 1, int64_t(ymax) + w + 1);
    if (ops_.size() == before)
        points_.resize(first);
    else
        pendingFirst_ = first + n;
}

// A counting sort: count the operations per band, turn the counts into offsets, then scatter the
// indices. An operation is listed in every band it meets: with 16-row bands, rows [10, 40) go to
// bands 0, 1 and 2. Both arguments must be at least 1.
void TDrawChunk::Bin(int32_t bandHeight, uint32_t numBands) {
    bandStart_.assign(size_t(numBands) + 1, 0);
    for (const TOp& op : ops_) {
        const uint32_t b0 = uint32_t(op.Top / bandHeight);
        // Bottom is exclusive, hence the -1: rows [0, 16) with 16-row bands stay in band 0.
        const uint32_t b1 = std::min(uint32_t((op.Bottom - 1) / bandHeight), numBands - 1);
        for (uint32_t b = b0; b <= b1; ++b) ++bandStart_[b + 1];
    }
    // Counts were stored one place up, so the running sum gives each band's start. Counts of 2, 0
    // and 1 are held as 0, 2, 0, 1 and become 0, 2, 2, 3.
    for (uint32_t b = 0; b < numBands; ++b) bandStart_[b + 1] += bandStart_[b];
    bandOps_.resize(bandStart_[numBands]);
    // Scatter in operation order; bandStart_[b] serves as band b's cursor and
    // ends up at the start of band b + 1, so shift back afterwards.
    for (uint32_t i = 0; i < ops_.size(); ++i) {
        const TOp& op = ops_[i];
        const uint32_t b0 = uint32_t(op.Top / bandHeight);
        const uint32_t b1 = std::min(uint32_t((op.Bottom - 1) / bandHeight), numBands - 1);
        for (uint32_t b = b0; b <= b1; ++b) bandOps_[bandStart_[b]++] = i;
    }
    // Runs downwards so that each value is read before it is overwritten: cursors 2, 2, 3, 3 go
    // back to 0, 2, 2, 3.
    for (uint32_t b = numBands; b > 0; --b) bandStart_[b] = bandStart_[b - 1];
    bandStart_[0] = 0;
    binHeight_ = bandHeight;
    binCount_ = numBands;
}

// Changes nothing in the chunk, so different bands of one chunk can be drawn at once, provided
// each caller brings its own scratch.
void TDrawChunk::DrawBand(const TRasterTarget& target, uint32_t b, TRasterBand rows,
                          TRasterScratch& scratch) const {
    // A chunk that was reset and not binned since has no offsets and draws nothing.
    if (size_t(b) + 1 >= bandStart_.size()) return;
    for (uint32_t k = bandStart_[b]; k < bandStart_[b + 1]; ++k) {
        const TOp& op = ops_[bandOps_[k]];
        const _ZK_VEC2D_I32* p = points_.data() + op.First;
        switch (op.Kind) {
        case TKind::FillRect:
            Raster_FillRect(target, rows, p[0].x, p[0].y, p[1].x, p[1].y, op.Fill);
            break;
        case TKind::Line:
            Raster_Line(target, rows, p[0].x, p[0].y, p[1].x, p[1].y, op.Width, op.Fill);
            break;
        case TKind::Polygon:
            Raster_FillPolygon(target, rows, p, op.Count, op.Fill, scratch);
            if (op.Width > 0) Raster_OutlinePolygon(target, rows, p, op.Count, op.Width, op.Pen);
            break;
        }
    }
}

// ---- TDrawList ----

TDrawList::TDrawList() = default;
TDrawList::~TDrawList() = default;

void TDrawList::Reset(int32_t width, int32_t height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // The chunk objects stay allocated; AddChunks resets each one when it is handed out again.
    numChunks_ = 0;
    SetBands(0);
}

uint32_t TDrawList::AddChunks(uint32_t n) {
    const uint32_t first = numChunks_;
    numChunks_ += n;
    while (chunks_.size() < numChunks_) chunks_.push_back(std::make_unique<TDrawChunk>());
    for (uint32_t i = first; i < numChunks_; ++i) chunks_[i]->Reset(width_, height_);
    return first;
}

void TDrawList::SetBands(uint32_t numBands) {
    // A height of 0 is treated as one row, so there is always one band and no division by zero.
    const int32_t h = std::max(height_, 1);
    if (numBands == 0) numBands = uint32_t((h + kAutoBandHeight - 1) / kAutoBandHeight);
    numBands = std::clamp<uint32_t>(numBands, 1, std::min<uint32_t>(kMaxBands, uint32_t(h)));
    // Rounding the height up can leave fewer bands than asked for, so the count is worked out
    // again. For 100 rows and 30 bands, the height is 4 and the count 25. The automatic case gives
    // 7 bands of 15 rows.
    bandHeight_ = int32_t((uint32_t(h) + numBands - 1) / numBands);
    numBands_ = uint32_t((h + bandHeight_ - 1) / bandHeight_);
}

void TDrawList::Draw(const TRasterTarget& target, uint32_t threads) {
    // Sized before the tasks start, because they index it concurrently.
    if (scratch_.size() < numBands_) scratch_.resize(numBands_);
    const int32_t bandHeight = bandHeight_;
    // Bin writes to the chunk, so it has to finish before the bands read it. Chunks already binned
    // for this layout, for instance by the thread that filled them, are skipped.
    for (uint32_t c = 0; c < numChunks_; ++c)
        if (!chunks_[c]->IsBinned(bandHeight, numBands_)) chunks_[c]->Bin(bandHeight, numBands_);
    ParallelFor(numBands_, 1, threads, [&](size_t b0, size_t b1) {
        for (size_t b = b0; b < b1; ++b) {
            // The last band may be short: with 100 rows in bands of 15, band 6 covers [90, 100).
            // Bands share no rows, so their tasks do not compete for pixels.
            const TRasterBand rows = {int32_t(b) * bandHeight,
                                      std::min(int32_t(b + 1) * bandHeight, target.Height)};
            for (uint32_t c = 0; c < numChunks_; ++c)
                chunks_[c]->DrawBand(target, uint32_t(b), rows, scratch_[b]);
        }
    });
}

} // namespace torvane::display
