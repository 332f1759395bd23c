/*
 * Exercises RFB_SaveRenderBuffer from a rendered image to the bytes on disk. Show runs the formula
 * in Pixel through a fake renderer and hands the result to a TRenderManager, which the save then
 * reads row by row. The tests check the returned status, the files left in the temporary folder
 * and the messages recorded by the headless platform. Those records are reached through a global
 * accessor, so the fixture clears them before each test.
 */
#include "io/rfb_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/platform_headless.h"
#include "render/render_manager.h"
#include "testing/program_run.h"
#include "testing/render_fakes.h"
#include "testing/temp_folder.h"

namespace torvane::io::test {

namespace {

namespace fs = std::filesystem;

// A fresh directory for one test, removed afterwards.
class RfbWriter : public temp_folder::TTempFolderTest {
protected:
    RfbWriter() : TTempFolderTest("torvane_rfb_") {}
    void SetUp() override {
        TTempFolderTest::SetUp();
        // Echo is off only while a test runs; TearDown turns it back on for whatever uses the
        // platform next.
        PlatformHeadless().SetEcho(false);
        // The tests below compare exact message counts, which messages left over from an earlier
        // test would upset.
        PlatformHeadless().ClearMessages();
    }
    void TearDown() override {
        TTempFolderTest::TearDown();
        PlatformHeadless().SetEcho(true);
    }
};

// Pixel (x, y) of the test image: red grows to the right, green downwards;
// the top-left pixel is brighter than white.
_ZK_VEC4D_F32 Pixel(uint32_t x, uint32_t y) {
    if (x == 0 && y == 0) return {7.5f, 1.25f, 0.5f, 1.0f};
    // Dividing by powers of two is exact in float here, for example 1023 / 1024 = 0.9990234375, so
    // the tests can compare with EXPECT_EQ and need no tolerance.
    return {x / 1024.0f, y / 512.0f, 0.25f, 1.0f};
}

void Show(TRenderManager& m, uint32_t w, uint32_t h) {
    render_test::TFunctionRenderer r(w, h, Pixel);
    // The rectangle covers the whole image, so every pixel counts as rendered.
    const _ZK_LRECT all = {0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    m.UpdateViewAfterRender(&r, &all);
}

TEST_F(RfbWriter, WritesHeaderAndRowsOfLinearFloats) {
    TRenderManager m;
    Show(m, 1024, 512);
    const fs::path file = folder_ / "render.rfb";
    ASSERT_EQ(RFB_SaveRenderBuffer(m, file.c_str()), RFB_OK);
    const std::vector<uint8_t> bytes = program_run::ReadBytes(file);
    // 8 header bytes + 16 * 1024 * 512 pixel bytes = 8388616.
    ASSERT_EQ(bytes.size(), 8388616u);
    // Width 1024 is 0x0400 and height 512 is 0x0200, each stored with its lowest byte first.
    // Unequal sides make swapped fields visible.
    const uint8_t header[8] = {0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(bytes.data(), header, 8), 0);
    const auto at = [&](uint32_t x, uint32_t y) {
        _ZK_VEC4D_F32 c;
        // Pixel (5, 511) is number 511 * 1024 + 5 = 523269, so its bytes start at 8 + 16 * 523269
        // = 8372312.
        std::memcpy(&c, bytes.data() + 8 + 16 * (static_cast<size_t>(y) * 1024 + x), 16);
        return c;
    };
    EXPECT_EQ(at(0, 0).x, 7.5f); // above 1 stays
    EXPECT_EQ(at(0, 0).y, 1.25f);
    EXPECT_EQ(at(1023, 0).x, Pixel(1023, 0).x);
    // Green is 511 / 512 in the last row and 0 at this column in the first, so rows written bottom
    // up would fail here.
    EXPECT_EQ(at(5, 511).y, Pixel(5, 511).y);
    EXPECT_EQ(at(5, 511).w, 1.0f);
    EXPECT_TRUE(PlatformHeadless().Messages().empty());
    // Nothing but the file is left in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(RfbWriter, KeepsTheNameAsGivenAndReplacesAnOldFile) {
    TRenderManager m;
    Show(m, 3, 2);
    const fs::path file = folder_ / "no_extension";
    std::ofstream(file) << "old contents that are longer than the new file will be......";
    ASSERT_EQ(RFB_SaveRenderBuffer(m, file.c_str()), RFB_OK);
    EXPECT_EQ(fs::file_size(file), 8u + 16u * 3u * 2u);
    EXPECT_FALSE(fs::exists(folder_ / "no_extension.rfb"));
}

TEST_F(RfbWriter, BeforeAnyRenderSaysSoAndWritesNothing) {
    TRenderManager m;
    const fs::path file = folder_ / "early.rfb";
    // Without Show the buffer is 0 x 0, and the save returns before it creates a stream or touches
    // the disk.
    EXPECT_EQ(RFB_SaveRenderBuffer(m, file.c_str()), RFB_E_NO_IMAGE);
    EXPECT_FALSE(fs::exists(file));
    const std::vector<std::string> messages = PlatformHeadless().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "تصویر هنوز بروزرسانی نشده است. ابعاد:\n0 x 0");
    // The null name is tested before the dimensions, so this status wins although there is still
    // no image.
    EXPECT_EQ(RFB_SaveRenderBuffer(m, nullptr), RFB_E_ARGUMENT);
}

TEST_F(RfbWriter, AFailureReachesTheUserAndLeavesNoFile) {
    TRenderManager m;
    Show(m, 4, 4);
    // The parent folder does not exist, so the temporary file beside the target cannot be created
    // either.
    const fs::path file = folder_ / "missing_folder" / "render.rfb";
    // The capture keeps the stream's error text out of the test output and lets it be checked
    // below.
    testing::internal::CaptureStderr();
    const int32_t status = RFB_SaveRenderBuffer(m, file.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, RFB_E_FILE);
    EXPECT_NE(err.find("File error!"), std::string::npos);
    const std::vector<std::string> messages = PlatformHeadless().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(file.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "missing_folder"));

    // A target that cannot be replaced (a directory): the temporary is gone.
    const fs::path blocked = folder_ / "blocked";
    fs::create_directories(blocked / "inside");
    EXPECT_EQ(RFB_SaveRenderBuffer(m, blocked.c_str()), RFB_E_FILE);
    // The one entry is the blocked folder itself: neither a temporary file nor missing_folder was
    // left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
}

} // namespace

} // namespace torvane::io::test
