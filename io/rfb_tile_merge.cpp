// The merge of tile files into one image: every check on the headers first,
// then the pixels read into their places.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <new>
#include <system_error>
#include <tuple>

#include "io/rfb_tile.h"
#include "io/rfb_tile_internal.h"

namespace {

using torvane::io::rfb_tile::Printable;
using torvane::io::rfb_tile::Quoted;

// Parts or tiles named in one message at most; the rest are counted.
constexpr size_t kMaxNamed = 8;

struct TPart {
    std::string File;
    TRfbTileHeader Header;
};

// What parts of one render share.
using TRenderKey = std::tuple<uint64_t, uint32_t, uint32_t, uint32_t>;

TRenderKey KeyOf(const TRfbTileHeader& h) {
    return {h.Fingerprint, h.Width, h.Height, h.TileCount};
}

// "3/4": the index counts from 0, as torvane-render's --tile does.
std::string TileName(uint32_t index, uint32_t count) {
    return std::to_string(index) + "/" + std::to_string(count);
}

// "a, b and c", with at most kMaxNamed names and a count of the others.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    const size_t shown = std::min(names.size(), kMaxNamed);
    for (size_t i = 0; i < shown; ++i) {
        if (i != 0) out += i + 1 == shown && shown == names.size() ? " and " : ", ";
        out += names[i];
    }
    if (shown < names.size()) out += " and " + std::to_string(names.size() - shown) + " more";
    return out;
}

// "a; b; c", with at most kMaxNamed reasons and a count of the others.
std::string JoinReasons(const std::vector<std::string>& reasons) {
    std::string out;
    for (size_t i = 0; i < reasons.size() && i < kMaxNamed; ++i)
        out += (i ? "; " : "") + reasons[i];
    if (reasons.size() > kMaxNamed)
        out += "; and " + std::to_string(reasons.size() - kMaxNamed) + " more";
    return out;
}

// Rows [first, last) as "rows 380-511" (inclusive, as people count them).
std::string RowRange(uint32_t first, uint32_t last) {
    return last - first == 1 ? "row " + std::to_string(first)
                             : "rows " + std::to_string(first) + "-" + std::to_string(last - 1);
}

// The runs of rows of an image that the parts' rectangles do not cover
// completely, e.g. "rows 124-251, rows 380-511".
std::string UncoveredRows(const std::vector<TPart>& parts, uint32_t width, uint32_t height) {
    std::vector<uint64_t> covered(height, 0);
    for (const TPart& p : parts)
        for (uint32_t y = p.Header.Top; y < p.Header.Bottom; ++y)
            covered[y] += p.Header.Right - p.Header.Left;
    std::vector<std::string> runs;
    for (uint32_t y = 0; y < height;) {
        if (covered[y] >= width) {
            ++y;
            continue;
        }
        const uint32_t first = y;
        while (y < height && covered[y] < width) ++y;
        runs.push_back(RowRange(first, y));
    }
    return JoinNames(runs);
}

int32_t Fail(std::string* reason, int32_t status, const std::string& text) {
    if (reason != nullptr) *reason = text;
    return status;
}

// The parts that do not belong to the render most parts belong to (the
// first part's on a tie); an empty string when all belong to one.
std::string ForeignParts(const std::vector<TPart>& parts) {
    std::map<TRenderKey, size_t> counts;
    for (const TPart& p : parts) ++counts[KeyOf(p.Header)];
    const TPart* reference = &parts[0];
    for (const TPart& p : parts)
        if (counts[KeyOf(p.Header)] > counts[KeyOf(reference->Header)]) reference = &p;
    const TRfbTileHeader& r = reference->Header;
    std::vector<std::string> foreign;
    for (const TPart& p : parts) {
        const TRfbTileHeader& h = p.Header;
        if (KeyOf(h) == KeyOf(r)) continue;
        if (h.Fingerprint != r.Fingerprint)
            foreign.push_back(Quoted(p.File) + " is from another scene or other settings (\"" +
                              Printable(h.Description) + "\", not \"" + Printable(r.Description) +
                              "\" like " + Quoted(reference->File) + ")");
        else if (h.TileCount != r.TileCount)
            foreign.push_back(Quoted(p.File) + " is tile " + TileName(h.TileIndex, h.TileCount) +
                              " and " + Quoted(reference->File) + " tile " +
                              TileName(r.TileIndex, r.TileCount) +
                              ": parts of different cuts into tiles");
        else
            foreign.push_back(Quoted(p.File) + " gives an image of " + std::to_string(h.Width) +
                              " x " + std::to_string(h.Height) + ", not " +
                              std::to_string(r.Width) + " x " + std::to_string(r.Height) +
                              " like " + Quoted(reference->File));
    }
    return JoinReasons(foreign);
}

bool Overlap(const TRfbTileHeader& a, const TRfbTileHeader& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Reads the pixels of part into their place in image.
int32_t ReadPixels(const TPart& part, TRfbImage* image, std::string* reason) {
    std::FILE* f = std::fopen(part.File.c_str(), "rb");
    if (f == nullptr)
        return Fail(reason, RFBT_E_FILE,
                    "cannot open " + Quoted(part.File) + ": " +
                        std::generic_category().message(errno));
    // The header again: the file may have changed since the checks.
    TRfbTileHeader again;
    int32_t status = torvane::io::rfb_tile::ReadHeader(f, part.File, &again, reason);
    if (status == RFBT_OK && KeyOf(again) != KeyOf(part.Header))
        status = Fail(reason, RFBT_E_FILE, Quoted(part.File) + " changed while it was merged");
    const TRfbTileHeader& h = part.Header;
    const size_t width = h.Right - h.Left;
    for (uint32_t y = h.Top; status == RFBT_OK && y < h.Bottom; ++y) {
        _ZK_VEC4D_F32* row = image->Pixels.data() + static_cast<size_t>(y) * image->Width + h.Left;
        if (std::fread(row, sizeof *row, width, f) != width)
            status = Fail(reason, RFBT_E_FILE, "cannot read the pixels of " + Quoted(part.File));
    }
    std::fclose(f);
    return status;
}

} // namespace

int32_t RFBT_Merge(const std::vector<std::string>& files, TRfbImage* out, std::string* reason) {
    if (out == nullptr) return Fail(reason, RFBT_E_ARGUMENT, "no image to merge into");
    *out = TRfbImage();
    if (files.empty()) return Fail(reason, RFBT_E_ARGUMENT, "no parts to merge");

    // Every header, and every file that cannot be read at all.
    std::vector<TPart> parts(files.size());
    std::vector<std::string> unreadable;
    int32_t status = RFBT_OK;
    for (size_t i = 0; i < files.size(); ++i) {
        parts[i].File = files[i];
        std::string why;
        const int32_t s = RFBT_ReadHeader(files[i], &parts[i].Header, &why);
        if (s != RFBT_OK) {
            if (status == RFBT_OK) status = s;
            unreadable.push_back(why);
        }
    }
    if (!unreadable.empty()) {
        return Fail(reason, status, JoinReasons(unreadable));
    }

    // One scene, settings and cut into tiles.
    const std::string foreign = ForeignParts(parts);
    if (!foreign.empty()) return Fail(reason, RFBT_E_FOREIGN, foreign);
    const uint32_t width = parts[0].Header.Width, height = parts[0].Header.Height;
    const uint32_t count = parts[0].Header.TileCount;

    // Each tile once.
    std::vector<std::vector<const TPart*>> byTile(count);
    for (const TPart& p : parts) byTile[p.Header.TileIndex].push_back(&p);
    std::vector<std::string> twice, missing;
    for (uint32_t t = 0; t < count; ++t) {
        if (byTile[t].size() > 1) {
            std::vector<std::string> names;
            for (const TPart* p : byTile[t]) names.push_back(Quoted(p->File));
            twice.push_back(
                "tile " + TileName(t, count) + " is given " +
                (byTile[t].size() == 2 ? "twice" : std::to_string(byTile[t].size()) + " times") +
                ": " + JoinNames(names));
        }
        if (byTile[t].empty()) missing.push_back(TileName(t, count));
    }
    if (!twice.empty()) {
        return Fail(reason, RFBT_E_DUPLICATE, JoinReasons(twice));
    }
    if (!missing.empty()) {
        const std::string gaps = UncoveredRows(parts, width, height);
        return Fail(reason, RFBT_E_MISSING,
                    (missing.size() == 1 ? "tile " : "tiles ") + JoinNames(missing) +
                        (missing.size() == 1 ? " is" : " are") + " missing" +
                        (gaps.empty() ? std::string() : " (" + gaps + " not covered)"));
    }

    // The rectangles cover the image exactly once.
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = i + 1; j < parts.size(); ++j)
            if (Overlap(parts[i].Header, parts[j].Header))
                return Fail(reason, RFBT_E_COVERAGE,
                            Quoted(parts[i].File) + " and " + Quoted(parts[j].File) + " overlap");
    const std::string gaps = UncoveredRows(parts, width, height);
    if (!gaps.empty()) return Fail(reason, RFBT_E_COVERAGE, "no part covers all of " + gaps);

    // Only now is the image allocated: the parts' own pixels add up to it.
    TRfbImage image;
    image.Width = width;
    image.Height = height;
    try {
        image.Pixels.resize(static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return Fail(reason, RFBT_E_MEMORY,
                    "out of memory for an image of " + std::to_string(width) + " x " +
                        std::to_string(height));
    }
    for (const TPart& p : parts) {
        status = ReadPixels(p, &image, reason);
        if (status != RFBT_OK) return status;
    }
    *out = std::move(image);
    return RFBT_OK;
}
