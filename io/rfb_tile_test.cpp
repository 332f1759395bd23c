/*
 * Checks writing, header reading, merging and RFB saving on a 5 x 7 image whose pixels are
 * computed from their coordinates, so expected values need no stored data. The fixture writes
 * tiles into a temporary folder through RFBT_Write; the tests then read them back, spoil headers
 * or bytes, or hand chosen sets of files to RFBT_Merge. Failures are judged by status code, by
 * pieces of the message and by what is left behind. Those pieces are matched literally, so
 * rewording a message in the library means changing the text expected here.
 */
#include "io/rfb_tile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "testing/program_run.h"
#include "testing/temp_folder.h"

namespace torvane::io::test {
namespace {

namespace fs = std::filesystem;

// A 5 x 7 image whose every channel tells its pixel apart.
_ZK_VEC4D_F32 Pixel(uint32_t x, uint32_t y) {
    // The third channel is unique to a pixel because y stays below 7: (2, 3) gives 17 - 3.5 =
    // 13.5. It runs from -3.5 upwards, so values below 0 and above 1 must survive unclamped.
    return {float(x) + 0.25f, float(y) * 10.0f, float(x * 7 + y) - 3.5f, 1.0f + float(y) * 1e-3f};
}

// The sides differ so that swapping width and height anywhere shows up, and both fit in one byte,
// which the check of the saved RFB header relies on.
constexpr uint32_t kW = 5, kH = 7;
constexpr uint64_t kPrint = 0x1234abcd5678ef01ull;

// Makes a full-width strip of rows [top, bottom). Nothing is checked here, so tests can ask for
// strips that overlap or leave gaps.
TRfbTileHeader Tile(uint32_t index, uint32_t count, uint32_t top, uint32_t bottom) {
    TRfbTileHeader h;
    h.Width = kW;
    h.Height = kH;
    h.Left = 0;
    h.Right = kW;
    h.Top = top;
    h.Bottom = bottom;
    h.TileIndex = index;
    h.TileCount = count;
    h.Fingerprint = kPrint;
    h.Description = "demo scene, 5 x 7";
    return h;
}

class RfbTile : public temp_folder::TTempFolderTest {
protected:
    RfbTile() : TTempFolderTest("rfb_tile_") {}

    // Writes a tile of the test image; the file's path.
    std::string Write(const std::string& name, const TRfbTileHeader& h) {
        const std::string file = PathOf(name);
        std::string why;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // method must return the path.
        EXPECT_EQ(RFBT_Write(
                      file, h,
                      [&](uint32_t y, _ZK_VEC4D_F32* out) {
                          // The buffer starts at the rectangle's left edge, so column h.Left goes
                          // to out[0].
                          for (uint32_t x = h.Left; x < h.Right; ++x) out[x - h.Left] = Pixel(x, y);
                          return true;
                      },
                      &why),
                  RFBT_OK)
            << why;
        return file;
    }
    // The three tiles of the test image: rows 0-1, 2-4, 5-6.
    std::vector<std::string> WriteThree() {
        // The bottoms are exclusive: 2 + 3 + 2 rows make up the 7 of the image. The tests rely on
        // the position in this list being the tile index.
        return {Write("a.rfbt", Tile(0, 3, 0, 2)), Write("b.rfbt", Tile(1, 3, 2, 5)),
                Write("c.rfbt", Tile(2, 3, 5, 7))};
    }
    // Replaces whatever the file held. The stream is a temporary that closes at the end of the
    // statement, so the bytes can be read back as soon as this returns.
    static void Put(const std::string& file, const std::vector<uint8_t>& bytes) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    size_t FileCount() const {
        // Counts directory entries under whatever name, so a temporary file left by a failed write
        // is noticed too.
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {}));
    }
};

TEST_F(RfbTile, TilesMergeIntoTheWholeImageInAnyOrder) {
    const std::vector<std::string> parts = WriteThree();
    // The header reads back as written; the file is header, text, rows.
    TRfbTileHeader h;
    // The middle tile is used because its top is not 0, which would hide a reader that ignores the
    // rectangle.
    ASSERT_EQ(RFBT_ReadHeader(parts[1], &h), RFBT_OK);
    EXPECT_EQ(h.Width, kW);
    EXPECT_EQ(h.Height, kH);
    EXPECT_EQ(h.Top, 2u);
    EXPECT_EQ(h.Bottom, 5u);
    EXPECT_EQ(h.TileIndex, 1u);
    EXPECT_EQ(h.TileCount, 3u);
    EXPECT_EQ(h.Fingerprint, kPrint);
    EXPECT_EQ(h.Description, "demo scene, 5 x 7");
    const std::vector<uint8_t> bytes = program_run::ReadBytes(parts[1]);
    // Fixed header, 17 bytes of description, then 3 rows of 5 pixels: 52 + 17 + 240 = 309 bytes.
    ASSERT_EQ(bytes.size(), 52u + 17u + 16u * kW * 3u);
    EXPECT_EQ(std::memcmp(bytes.data(), "TVRFBT01", 8), 0);
    // The pixels in the file start at the tile's own first row, here image row 2.
    const _ZK_VEC4D_F32 first = Pixel(0, 2);
    EXPECT_EQ(std::memcmp(bytes.data() + 52 + 17, &first, 16), 0);

    // The second order starts with the bottom tile: places must come from the headers, not from
    // the order of the arguments.
    for (const auto& order : {parts, std::vector<std::string>{parts[2], parts[0], parts[1]}}) {
        TRfbImage image;
        std::string why;
        ASSERT_EQ(RFBT_Merge(order, &image, &why), RFBT_OK) << why;
        ASSERT_EQ(image.Width, kW);
        ASSERT_EQ(image.Height, kH);
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                const _ZK_VEC4D_F32 want = Pixel(x, y);
                // Compares the 16 bytes of the four floats, so a value must come through bit for
                // bit, with no tolerance.
                ASSERT_EQ(std::memcmp(&image.Pixels[y * kW + x], &want, 16), 0) << x << "," << y;
            }

        // Saved as RFB: width, height, the rows.
        ASSERT_EQ(RFBT_SaveImage(PathOf("whole.rfb"), image), RFBT_OK);
        const std::vector<uint8_t> rfb = program_run::ReadBytes(PathOf("whole.rfb"));
        ASSERT_EQ(rfb.size(), 8u + 16u * kW * kH);
        // Only the lowest byte of each little-endian side is looked at, which is enough for sides
        // below 256.
        EXPECT_EQ(rfb[0], kW);
        EXPECT_EQ(rfb[4], kH);
        EXPECT_EQ(std::memcmp(rfb.data() + 8, image.Pixels.data(), 16u * kW * kH), 0);
    }
}

TEST_F(RfbTile, HeadersOutsideTheFormatAreNotWritten) {
    const struct {
        const char* What;
        void (*Spoil)(TRfbTileHeader&);
    } cases[] = {
        {"no width", [](TRfbTileHeader& h) { h.Width = 0; }},
        {"too tall", [](TRfbTileHeader& h) { h.Height = RFBT_MAX_SIDE + 1; }},
        {"empty rectangle", [](TRfbTileHeader& h) { h.Bottom = h.Top; }},
        {"rectangle past the image", [](TRfbTileHeader& h) { h.Right = kW + 1; }},
        {"index past the count", [](TRfbTileHeader& h) { h.TileIndex = 3; }},
        {"more tiles than rows", [](TRfbTileHeader& h) { h.TileCount = kH + 1; }},
        {"long description",
         [](TRfbTileHeader& h) { h.Description.assign(RFBT_MAX_DESCRIPTION + 1, 'x'); }},
    };
    // Each case breaks one thing in a header that is otherwise valid, so the refusal can only come
    // from that. For example, 8 tiles for 7 rows fails although index 1 is below the count.
    for (const auto& c : cases) {
        TRfbTileHeader h = Tile(1, 3, 2, 5);
        c.Spoil(h);
        std::string why;
        EXPECT_EQ(RFBT_Write(
                      PathOf("x.rfbt"), h, [](uint32_t, _ZK_VEC4D_F32*) { return true; }, &why),
                  RFBT_E_ARGUMENT)
            << c.What;
        // Holds only while nothing else in this test writes to the folder before it.
        EXPECT_EQ(FileCount(), 0u) << c.What;
    }
    // Rows that cannot be had leave no file either.
    std::string why;
    // Rows 2 and 3 are delivered and row 4 is refused, so the write fails midway, with rows
    // already handed over.
    EXPECT_EQ(RFBT_Write(
                  PathOf("x.rfbt"), Tile(1, 3, 2, 5),
                  [](uint32_t y, _ZK_VEC4D_F32*) { return y < 4; }, &why),
              RFBT_E_FILE);
    EXPECT_EQ(FileCount(), 0u);
    EXPECT_EQ(RFBT_Write(
                  PathOf("no_folder/x.rfbt"), Tile(1, 3, 2, 5),
                  [](uint32_t, _ZK_VEC4D_F32*) { return true; }, &why),
              RFBT_E_FILE);
    EXPECT_NE(why.find("no_folder"), std::string::npos) << why;
}

TEST_F(RfbTile, DamagedFilesAreNamedAndRefused) {
    const std::string good = Write("good.rfbt", Tile(1, 3, 2, 5));
    const std::vector<uint8_t> bytes = program_run::ReadBytes(good);
    // Overwrites a header field in place, lowest byte first as the format stores it: 8 at offset
    // 28 becomes the bytes 8, 0, 0, 0.
    auto setU32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Cuts b to its first n bytes.
    auto cut = [](std::vector<uint8_t>& b, size_t n) {
        b.erase(b.begin() + std::ptrdiff_t(n), b.end());
    };
    // Offsets follow the layout in the header: 8 is the width, 20 Top, 28 Bottom, 36 the tile
    // count, 48 the description length. Setting Top to 6 puts it past Bottom, which is 5. Cutting
    // at 60 lands in the text, which spans bytes 52 to 68. The length 0xFFFFFFF0 plus 52 would
    // wrap to 36 in 32-bit arithmetic, and the huge tile count must be refused here because the
    // merge sizes a table by it. Spoil is a std::function since some lambdas capture the helpers.
    const struct {
        const char* What;
        std::function<void(std::vector<uint8_t>&)> Spoil;
        const char* Says;
    } cases[] = {
        {"another signature", [](std::vector<uint8_t>& b) { b[7] = '2'; }, "is not a tile file"},
        {"an RFB file", [&](std::vector<uint8_t>& b) { cut(b, 8 + 16); }, "is not a tile file"},
        {"cut in the header", [&](std::vector<uint8_t>& b) { cut(b, 40); }, "is not a tile file"},
        {"cut in the text", [&](std::vector<uint8_t>& b) { cut(b, 60); }, "inside its header"},
        {"a pixel short", [&](std::vector<uint8_t>& b) { cut(b, b.size() - 16); },
         "bytes instead of"},
        {"a byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }, "bytes instead of"},
        {"a huge image", [&](std::vector<uint8_t>& b) { setU32(b, 8, 0x80000000u); },
         "an image of"},
        {"rows past the image", [&](std::vector<uint8_t>& b) { setU32(b, 28, kH + 1); },
         "outside the image"},
        {"a reversed rectangle", [&](std::vector<uint8_t>& b) { setU32(b, 20, 6); },
         "outside the image"},
        {"no tiles", [&](std::vector<uint8_t>& b) { setU32(b, 36, 0); }, "tile 1 of 0"},
        {"a huge tile count", [&](std::vector<uint8_t>& b) { setU32(b, 36, 0xFFFFFFFFu); },
         "tile 1 of"},
        {"a huge text", [&](std::vector<uint8_t>& b) { setU32(b, 48, 0xFFFFFFF0u); },
         "a description of"},
    };
    // Every case starts from a fresh copy of the good bytes, so damage does not add up.
    for (const auto& c : cases) {
        std::vector<uint8_t> spoilt = bytes;
        c.Spoil(spoilt);
        const std::string file = PathOf("bad.rfbt");
        Put(file, spoilt);
        TRfbTileHeader h;
        std::string why;
        EXPECT_EQ(RFBT_ReadHeader(file, &h, &why), RFBT_E_FORMAT) << c.What;
        EXPECT_NE(why.find("'" + file + "'"), std::string::npos) << c.What << ": " << why;
        EXPECT_NE(why.find(c.Says), std::string::npos) << c.What << ": " << why;
        // The merge says the same and makes nothing.
        TRfbImage image;
        std::string merged;
        EXPECT_EQ(RFBT_Merge({file}, &image, &merged), RFBT_E_FORMAT) << c.What;
        // Equality holds because a single unreadable part gives a single reason, which the merge
        // passes on without adding to it.
        EXPECT_EQ(merged, why);
        EXPECT_TRUE(image.Pixels.empty());
    }
    TRfbTileHeader h;
    std::string why;
    // A file that cannot be opened has its own status, apart from one that opens but is damaged.
    EXPECT_EQ(RFBT_ReadHeader(PathOf("none.rfbt"), &h, &why), RFBT_E_FILE);
    EXPECT_NE(why.find("cannot open '" + PathOf("none.rfbt") + "'"), std::string::npos) << why;
}

TEST_F(RfbTile, MergeNamesWhatIsWrongAndMakesNothing) {
    const std::vector<std::string> three = WriteThree();
    TRfbTileHeader other = Tile(1, 3, 2, 5);
    // One flipped bit is enough to make the part foreign. The description takes no part in that
    // decision; it only appears in the message.
    other.Fingerprint ^= 1;
    other.Description = "demo scene, 5 x 7, 2 x 2 samples";
    const std::string foreign = Write("other.rfbt", other);
    // Same fingerprint and image size as the others, so only the tile count can give it away.
    const std::string fourths = Write("fourths.rfbt", Tile(1, 4, 2, 4));
    std::error_code ignored;
    // A failed copy is not reported here; the duplicate case would then end in RFBT_E_FILE, since
    // unreadable parts are reported first.
    fs::copy_file(three[1], PathOf("b_copy.rfbt"), ignored);
    // Takes rows 1 to 4, so it shares row 1 with the first tile while still leaving no gap.
    const std::string overlapping = Write("over.rfbt", Tile(1, 3, 1, 5));
    // Takes rows 2 and 3. Its index is the right one, so the set passes the check for missing
    // tiles and only the coverage check finds row 4 bare.
    const std::string short_ = Write("short.rfbt", Tile(1, 3, 2, 4));

    const struct {
        const char* What;
        std::vector<std::string> Parts;
        int32_t Status;
        std::vector<std::string> Says;
    } cases[] = {
        {"no parts", {}, RFBT_E_ARGUMENT, {"no parts to merge"}},
        {"the middle tile missing",
         {three[0], three[2]},
         RFBT_E_MISSING,
         {"tile 1/3 is missing (rows 2-4 not covered)"}},
        {"two missing",
         {three[1]},
         RFBT_E_MISSING,
         {"tiles 0/3 and 2/3 are missing (rows 0-1 and rows 5-6 not covered)"}},
        {"a duplicate",
         {three[0], three[1], PathOf("b_copy.rfbt"), three[2]},
         RFBT_E_DUPLICATE,
         {"tile 1/3 is given twice: '" + three[1] + "' and '" + PathOf("b_copy.rfbt") + "'"}},
        {"a part of another render",
         {three[0], foreign, three[2]},
         RFBT_E_FOREIGN,
         {"'" + foreign + "' is from another scene or other settings",
          "(\"demo scene, 5 x 7, 2 x 2 samples\", not \"demo scene, 5 x 7\" like '" + three[0] +
              "')"}},
        // The render most parts belong to is the reference, even when the
        // stray part comes first.
        {"the stray part first",
         {foreign, three[0], three[1], three[2]},
         RFBT_E_FOREIGN,
         {"'" + foreign + "' is from another scene", "like '" + three[0] + "'"}},
        {"a part of another cut into tiles",
         {three[0], fourths, three[2]},
         RFBT_E_FOREIGN,
         {"'" + fourths + "' is tile 1/4 and '" + three[0] +
          "' tile 0/3: parts of different cuts"}},
        {"overlapping rectangles",
         {three[0], overlapping, three[2]},
         RFBT_E_COVERAGE,
         {"'" + three[0] + "' and '" + overlapping + "' overlap"}},
        {"a gap", {three[0], short_, three[2]}, RFBT_E_COVERAGE, {"no part covers all of row 4"}},
    };
    for (const auto& c : cases) {
        TRfbImage image;
        // A value left from before the call, to prove that a failing merge empties the image, even
        // when it is given no parts.
        image.Width = 1;
        std::string why;
        EXPECT_EQ(RFBT_Merge(c.Parts, &image, &why), c.Status) << c.What << ": " << why;
        for (const std::string& s : c.Says)
            EXPECT_NE(why.find(s), std::string::npos) << c.What << ": " << why;
        EXPECT_EQ(image.Width, 0u) << c.What;
        EXPECT_TRUE(image.Pixels.empty()) << c.What;
    }
}

TEST_F(RfbTile, TextsFromFilesCannotSteerTheTerminal) {
    TRfbTileHeader h = Tile(1, 3, 2, 5);
    // A different fingerprint makes the part foreign, which is the failure whose message quotes
    // the description.
    h.Fingerprint = 1;
    h.Description = "\x1b[2J\x1b]0;x\a red \xc2\x9b"   // escape sequences, a C1 control
                    "\xd8\xb5\xd8\xad\xd9\x86\xd9\x87" // Persian, kept
                    " \xff\xc3";                       // malformed UTF-8
    const std::vector<std::string> three = WriteThree();
    const std::string odd = Write("odd.rfbt", h);
    TRfbImage image;
    std::string why;
    EXPECT_EQ(RFBT_Merge({three[0], odd, three[2]}, &image, &why), RFBT_E_FOREIGN);
    EXPECT_EQ(why.find('\x1b'), std::string::npos) << why;
    EXPECT_EQ(why.find('\a'), std::string::npos) << why;
    // Each control character becomes one '?', including the C1 control stored in two bytes, while
    // the two malformed bytes at the end give one each. The surrounding quotes in the pattern pin
    // the whole description, so nothing may be added or dropped.
    EXPECT_NE(why.find("\"?[2J?]0;x? red ?\xd8\xb5\xd8\xad\xd9\x86\xd9\x87 ??\""),
              std::string::npos)
        << why;
}

TEST(RfbTileFingerprint, IsFnv1a64) {
    // Folding no bytes returns the start value itself, here written in hexadecimal.
    EXPECT_EQ(RFBT_Fingerprint(RFBT_FINGERPRINT_START, "", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(RFBT_Fingerprint(RFBT_FINGERPRINT_START, "a", 1), 0xaf63dc4c8601ec8cull);
    // Folding in pieces is folding the whole.
    EXPECT_EQ(RFBT_Fingerprint(RFBT_Fingerprint(RFBT_FINGERPRINT_START, "foo", 3), "bar", 3),
              RFBT_Fingerprint(RFBT_FINGERPRINT_START, "foobar", 6));
}

} // namespace
} // namespace torvane::io::test
