/*
 * Checks the memory stream through its handle functions: growth and shrinking, reads and writes at
 * a position, refused arguments, failed allocation, foreign handles, and saving to and loading
 * from files. Most tests own their stream through the Stream wrapper, fill it with
 * MemStream_Write, then compare the return code, size, position and contents. Contents are
 * compared through Bytes, which copies the buffer out, and the capacity is read from the record's
 * raw memory. Where a call is refused, the tests generally check the state afterwards too, since a
 * refusal must not half-change the stream. The file tests work in a scratch folder and also
 * compare what is printed to stderr.
 */
#include "io/mem_stream.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/zk_handle.h"
#include "testing/alloc_limit.h"
#include "testing/temp_folder.h"

namespace torvane::io::test {

namespace {

// The record's fields in order: Memory, Size, Capacity, Position, key.
int64_t Capacity(HMEMSTREAM__* s) {
    // With 8-byte pointers, Memory and Size fill bytes 0 to 15, so the capacity starts at byte 16.
    // A change to the record's field order must be repeated here.
    int64_t c;
    std::memcpy(&c, static_cast<char*>(MemStream__GetResource(s)) + 16, sizeof(c));
    return c;
}

struct Stream {
    HMEMSTREAM__* h = nullptr;
    // EXPECT and not ASSERT, because a fatal assertion returns from the enclosing function and
    // does not compile in a constructor. After a failed creation the test body therefore still
    // runs.
    Stream() { EXPECT_EQ(MemStream_Create(&h), 0); }
    ~Stream() { MemStream_Release(h); }
    // Lets a Stream be passed straight to the handle functions while the wrapper keeps ownership.
    operator HMEMSTREAM__*() const { return h; }
};

std::vector<unsigned char> Bytes(HMEMSTREAM__* s) {
    auto* p = static_cast<unsigned char*>(MemStream_GetMemory(s));
    // An empty stream has null memory and size 0, which makes an empty range and so an empty
    // vector. The result is a copy and stays valid when the stream later moves its buffer.
    return std::vector<unsigned char>(p, p + MemStream_GetSize(s));
}

// A scratch folder per test, removed afterwards.
class MemStreamFiles : public temp_folder::TTempFolderTest {
protected:
    MemStreamFiles() : TTempFolderTest("memstream_") {}
};

} // namespace

TEST(MemStream, CreateRequiresOutputAndStartsEmpty) {
    EXPECT_EQ(MemStream_Create(nullptr), -1);
    Stream s;
    EXPECT_EQ(MemStream_GetSize(s), 0);
    EXPECT_EQ(MemStream_GetPosition(s), 0);
    EXPECT_EQ(MemStream_GetMemory(s), nullptr);
    EXPECT_EQ(Capacity(s), 0);
    uint32_t key;
    // The handle points at the key inside the record, not at the record's start. Four 8-byte
    // fields come before the key, hence the distance of 32 checked below.
    std::memcpy(&key, s.h, sizeof(key));
    EXPECT_EQ(key, 0x34FA0020u);
    EXPECT_EQ(reinterpret_cast<char*>(s.h) - static_cast<char*>(MemStream__GetResource(s)), 32);
}

TEST(MemStream, WritesGrowByWholeBlocks) {
    Stream s;
    const char four[4] = {'a', 'b', 'c', 'd'};
    ASSERT_EQ(MemStream_Write(s, four, 4), 0);
    EXPECT_EQ(MemStream_GetSize(s), 4);
    // Four bytes already take one whole block of 8192.
    EXPECT_EQ(Capacity(s), 8192);
    EXPECT_EQ(MemStream_GetPosition(s), 4);

    Stream t;
    // One byte more than a block, so two blocks are needed: 2 * 8192 = 16384.
    const std::vector<char> big(8193, 'x');
    ASSERT_EQ(MemStream_Write(t, big.data(), 8193), 0);
    EXPECT_EQ(Capacity(t), 16384);
    // The capacity follows the size down again.
    ASSERT_EQ(MemStream_SetSize(t, 100), 0);
    EXPECT_EQ(Capacity(t), 8192);
    // The write left the position at 8193, far beyond the new size of 100; after the shrink it is
    // back at 0.
    EXPECT_EQ(MemStream_GetPosition(t), 0);
    // Capacity 0 leaves no room for contents, so the size drops to 0 and the buffer goes away with
    // it.
    ASSERT_EQ(MemStream__SetCapacity(t, 0), 0);
    EXPECT_EQ(MemStream_GetSize(t), 0);
    EXPECT_EQ(MemStream_GetMemory(t), nullptr);
}

TEST(MemStream, ReadsBackAndRefusesReadsPastTheEnd) {
    Stream s;
    const char text[] = "torvane";
    ASSERT_EQ(MemStream_Write(s, text, 7), 0);
    ASSERT_EQ(MemStream_SetPosition(s, 2), 0);
    // Zero-filled so that the three bytes read are followed by a terminator, which EXPECT_STREQ
    // needs.
    char out[8] = {};
    ASSERT_EQ(MemStream_Read(s, out, 3), 0);
    EXPECT_STREQ(out, "rva");
    EXPECT_EQ(MemStream_GetPosition(s), 5);
    // From position 5 only two of the seven bytes remain. A read of three is refused as a whole:
    // no partial read, and the position stays at 5 so the next read can still take those two.
    EXPECT_EQ(MemStream_Read(s, out, 3), -6);
    EXPECT_EQ(MemStream_GetPosition(s), 5);
    EXPECT_EQ(MemStream_Read(s, out, 2), 0);
    // The position now equals the size, and reading zero bytes exactly at the end is allowed.
    EXPECT_EQ(MemStream_Read(s, out, 0), 0);
    // A position beyond the end reads nothing, even zero bytes are refused there.
    ASSERT_EQ(MemStream_SetPosition(s, 100), 0);
    EXPECT_EQ(MemStream_Read(s, out, 1), -6);
    // The position is still 100, yet the code is -1 and not -6: the null buffer is reported ahead
    // of the range error.
    EXPECT_EQ(MemStream_Read(s, nullptr, 1), -1);
    EXPECT_EQ(MemStream_Write(s, nullptr, 1), -1);
}

TEST(MemStream, OverwriteInsideKeepsSize) {
    Stream s;
    ASSERT_EQ(MemStream_Write(s, "abcdef", 6), 0);
    ASSERT_EQ(MemStream_SetPosition(s, 1), 0);
    // Replaces bytes 1 and 2 and ends at 3. Since 3 is below the size of 6, the size must not be
    // cut down to the write's end.
    ASSERT_EQ(MemStream_Write(s, "XY", 2), 0);
    EXPECT_EQ(MemStream_GetSize(s), 6);
    EXPECT_EQ(MemStream_GetPosition(s), 3);
    const std::vector<unsigned char> want = {'a', 'X', 'Y', 'd', 'e', 'f'};
    EXPECT_EQ(Bytes(s), want);
}

TEST(MemStream, NegativePositionsAndCountsAreRefused) {
    Stream s;
    ASSERT_EQ(MemStream_Write(s, "abc", 3), 0);
    // A refused position leaves the old one, 3, in place.
    EXPECT_EQ(MemStream_SetPosition(s, -1), -7);
    EXPECT_EQ(MemStream_GetPosition(s), 3);
    char out[4];
    EXPECT_EQ(MemStream_Read(s, out, -1), -7);
    EXPECT_EQ(MemStream_Write(s, "x", -1), -7);
    EXPECT_EQ(MemStream_SetSize(s, -5), -7);
    EXPECT_EQ(MemStream__SetCapacity(s, -5), -7);
    EXPECT_EQ(MemStream_GetSize(s), 3);
}

TEST(MemStream, GapsBeyondTheEndReadAsZeros) {
    // Old bytes stay in the buffer after a shrink; growing again must not expose them.
    Stream s;
    const std::vector<unsigned char> old(100, 0xAB);
    ASSERT_EQ(MemStream_Write(s, old.data(), 100), 0);
    // The 100 bytes and the 10 bytes both need one block, so the shrink gives no reason to replace
    // the buffer, and old 0xAB bytes can still lie behind the new end.
    ASSERT_EQ(MemStream_SetSize(s, 10), 0);
    ASSERT_EQ(MemStream_SetPosition(s, 50), 0);
    ASSERT_EQ(MemStream_Write(s, "z", 1), 0);
    // Expected after the write at 50: ten old bytes, zeros from 10 to 49, then the new byte, 51 in
    // all.
    std::vector<unsigned char> want(51, 0);
    std::fill(want.begin(), want.begin() + 10, 0xAB);
    want[50] = 'z';
    EXPECT_EQ(Bytes(s), want);

    // Bytes 51 to 79 held 0xAB after the first write, so growing by SetSize has to clear them as
    // well.
    ASSERT_EQ(MemStream_SetSize(s, 80), 0);
    want.resize(80, 0);
    EXPECT_EQ(Bytes(s), want);
}

TEST(MemStream, FailedGrowthLeavesTheStreamUnchanged) {
    const std::string why = alloc_limit::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    Stream s;
    ASSERT_EQ(MemStream_Write(s, "abcdef", 6), 0);
    // Kept to show that a failed growth neither frees nor moves the buffer.
    const void* memory = MemStream_GetMemory(s);
    const int64_t huge = int64_t{1} << 62; // no allocator grants this
    EXPECT_EQ(MemStream_SetSize(s, huge), -2);
    EXPECT_EQ(MemStream__SetCapacity(s, huge), -2);
    // Moving the position needs no memory, so even a huge one is accepted; the failure comes with
    // the write that would have to fill the gap.
    EXPECT_EQ(MemStream_SetPosition(s, huge), 0);
    EXPECT_EQ(MemStream_Write(s, "x", 1), -2);
    EXPECT_EQ(MemStream_SetPosition(s, INT64_MAX), 0);
    EXPECT_EQ(MemStream_Write(s, "x", 1), -2); // the end would overflow
    EXPECT_EQ(MemStream_GetSize(s), 6);
    EXPECT_EQ(Capacity(s), 8192);
    EXPECT_EQ(MemStream_GetMemory(s), memory);
    // The failed write did not advance the position.
    EXPECT_EQ(MemStream_GetPosition(s), INT64_MAX);
    const std::vector<unsigned char> want = {'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(Bytes(s), want);
}

TEST(MemStream, ClearEmptiesTheStream) {
    Stream s;
    ASSERT_EQ(MemStream_Write(s, "abc", 3), 0);
    ASSERT_EQ(MemStream_Clear(s), 0);
    EXPECT_EQ(MemStream_GetSize(s), 0);
    EXPECT_EQ(MemStream_GetPosition(s), 0);
    EXPECT_EQ(MemStream_GetMemory(s), nullptr);
    // Clear gives the buffer back, unlike a shrink to a small size, which keeps one block.
    EXPECT_EQ(Capacity(s), 0);
}

TEST(MemStream, ForeignKeysAreRefusedWithoutTouchingMemory) {
    // A record that looks like a stream but carries the mesh key.
    struct Fake {
        unsigned char* memory;
        // The same layout as a real record, with size and position nonzero, so a getter that
        // ignored the key would return 5 or 3 instead of -1.
        int64_t size, capacity, position;
        uint32_t key;
    } fake = {nullptr, 5, 8192, 3, ZK_KEY_MESH};
    const Fake before = fake;
    auto* h = reinterpret_cast<HMEMSTREAM__*>(&fake.key);
    char buf[8] = {};
    EXPECT_EQ(MemStream__IsInvalidHandle(h), 1);
    EXPECT_EQ(MemStream__IsInvalidHandle(nullptr), 1);
    // The record lies on the stack, so a release that went ahead would hand the allocator memory
    // it never gave out.
    EXPECT_EQ(MemStream_Release(h), -1);
    EXPECT_EQ(MemStream_Clear(h), -1);
    EXPECT_EQ(MemStream_GetMemory(h), nullptr);
    EXPECT_EQ(MemStream_GetPosition(h), -1);
    EXPECT_EQ(MemStream_GetSize(h), -1);
    EXPECT_EQ(MemStream_SetPosition(h, 0), -1);
    EXPECT_EQ(MemStream_SetSize(h, 0), -1);
    EXPECT_EQ(MemStream__SetCapacity(h, 0), -1);
    EXPECT_EQ(MemStream_Read(h, buf, 1), -1);
    EXPECT_EQ(MemStream_Write(h, buf, 1), -1);
    // The path does not exist either, but the result is -1 and not the file error -3: the handle
    // is checked before the file is opened.
    EXPECT_EQ(MemStream_LoadFromFileA(h, "/nonexistent"), -1);
    EXPECT_EQ(MemStream_SaveToFileA(h, "/nonexistent"), -1);
    EXPECT_EQ(MemStream_LoadFromFileW(h, u"/nonexistent"), -1);
    EXPECT_EQ(MemStream_SaveToFileW(h, u"/nonexistent"), -1);
    EXPECT_EQ(MemStream_GetSize(nullptr), -1);
    EXPECT_EQ(std::memcmp(&fake, &before, sizeof(fake)), 0);
}

TEST_F(MemStreamFiles, SaveAndLoadRoundTripThroughUtf8AndUtf16Paths) {
    Stream s;
    std::vector<unsigned char> data(20000);
    // The factor 7 is odd, so the pattern runs through all 256 byte values, zero and line breaks
    // included. A copy that stops at a zero or translates line ends would show.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + 1);
    ASSERT_EQ(MemStream_Write(s, data.data(), static_cast<int64_t>(data.size())), 0);

    const std::string narrow = PathOf("رندر.rfb");
    ASSERT_EQ(MemStream_SaveToFileA(s, narrow.c_str()), 0);
    Stream a;
    // Loading must replace these bytes, not append to them.
    ASSERT_EQ(MemStream_Write(a, "old contents", 12), 0);
    ASSERT_EQ(MemStream_LoadFromFileA(a, narrow.c_str()), 0);
    EXPECT_EQ(Bytes(a), data);
    EXPECT_EQ(MemStream_GetPosition(a), 0);
    // 20000 bytes need three blocks: 3 * 8192 = 24576.
    EXPECT_EQ(Capacity(a), 24576);

    // The same file through its UTF-16 name, and a save through one.
    const std::u16string wide = std::filesystem::path(narrow).u16string();
    Stream w;
    ASSERT_EQ(MemStream_LoadFromFileW(w, wide.c_str()), 0);
    EXPECT_EQ(Bytes(w), data);
    const std::u16string wideOut = std::filesystem::path(PathOf("خروجی.bin")).u16string();
    ASSERT_EQ(MemStream_SaveToFileW(w, wideOut.c_str()), 0);
    // Read back with the standard library, so that an error shared by save and load cannot hide
    // itself.
    std::ifstream in(PathOf("خروجی.bin"), std::ios::binary);
    const std::vector<unsigned char> onDisk((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, data);
}

TEST_F(MemStreamFiles, FailuresReturnTheirCodeAndWriteTheirMessage) {
    { std::ofstream(PathOf("empty.bin")); }
    // 0xD800 is the first half of a surrogate pair and the letter n cannot be the second, so the
    // name has no valid UTF-8 form.
    const std::u16string loneSurrogate = u"bad\xD800name";
    struct Case {
        const char* what;
        // A callable, so that the call runs only once stderr is being captured.
        std::function<int32_t(HMEMSTREAM__*)> call;
        int32_t code;
        // Compared with the whole captured output, so the text must match exactly, without a line
        // break.
        const char* message;
    } cases[] = {
        {"missing file",
         [&](HMEMSTREAM__* s) { return MemStream_LoadFromFileA(s, PathOf("none.bin").c_str()); },
         -3, "File error!"},
        {"a folder",
         [&](HMEMSTREAM__* s) { return MemStream_LoadFromFileA(s, PathOf("").c_str()); }, -3,
         "File error!"},
        {"empty file",
         [&](HMEMSTREAM__* s) { return MemStream_LoadFromFileA(s, PathOf("empty.bin").c_str()); },
         -2, "Memory error!"},
        {"ill-formed UTF-16 name",
         [&](HMEMSTREAM__* s) { return MemStream_LoadFromFileW(s, loneSurrogate.c_str()); }, -3,
         "File error!"},
        {"save into a missing folder",
         [&](HMEMSTREAM__* s) {
             return MemStream_SaveToFileA(s, PathOf("no/such/folder.bin").c_str());
         },
         -3, "File error!"},
        {"save to a full disk",
         [&](HMEMSTREAM__* s) { return MemStream_SaveToFileA(s, "/dev/full"); }, -5,
         "Writing error!"},
    };
    for (const Case& c : cases) {
        Stream s;
        // Gives the save to /dev/full something to write: that Linux device opens normally and
        // fails on writing, which separates -5 from -3.
        ASSERT_EQ(MemStream_Write(s, "data", 4), 0);
        ::testing::internal::CaptureStderr();
        // EXPECT, so a wrong code does not leave the loop before the capture is ended.
        EXPECT_EQ(c.call(s), c.code) << c.what;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.what;
    }
}

TEST_F(MemStreamFiles, LoadingAnEmptyFileLeavesAnEmptyStream) {
    { std::ofstream(PathOf("empty.bin")); }
    Stream s;
    ASSERT_EQ(MemStream_Write(s, "data", 4), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MemStream_LoadFromFileA(s, PathOf("empty.bin").c_str()), -2);
    ::testing::internal::GetCapturedStderr();
    // The load reports failure, yet the old four bytes are gone: the stream ends up empty, not
    // unchanged.
    EXPECT_EQ(MemStream_GetSize(s), 0);
    EXPECT_EQ(MemStream_GetMemory(s), nullptr);
}

TEST_F(MemStreamFiles, SavingAnEmptyStreamMakesAnEmptyFile) {
    Stream s;
    // Null memory is no error when saving. The resulting file cannot be loaded back with success,
    // since loading an empty file returns -2.
    ASSERT_EQ(MemStream_SaveToFileA(s, PathOf("empty.bin").c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(PathOf("empty.bin")), 0u);
}

} // namespace torvane::io::test
