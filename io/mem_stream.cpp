// The memory stream: a growable byte buffer with a position, loaded from and
// saved to files through the C file streams.
#include "io/mem_stream.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <sys/stat.h>

#include "foundation/zk_core.h"
#include "foundation/zk_handle.h"
#include "foundation/zk_utf8.h"

namespace {

// Memory is null exactly while Capacity is 0, and Size never exceeds Capacity. Position is
// independent of both and may lie past Size. With 8-byte pointers the four fields before Key take
// 32 bytes, the 0x20 in the key's low half; a field added ahead of Key breaks the assertion below.
struct MemStreamRecord {
    unsigned char* Memory;
    int64_t Size;
    int64_t Capacity;
    int64_t Position;
    uint32_t Key;
};
static_assert(offsetof(MemStreamRecord, Key) == (ZK_KEY_MEMSTREAM & 0xFFFFu),
              "the key sits at the byte distance it names");

constexpr int64_t kBlock = 8192;
constexpr size_t kFileChunk = 0x40000000; // the most bytes one fread/fwrite asks for

// Does no check of its own, so callers test the handle first.
MemStreamRecord* Rec(HMEMSTREAM__* stream) {
    return static_cast<MemStreamRecord*>(ZK_GetResource_(stream));
}

void FreeBuffer(MemStreamRecord* r) {
    ZK_MFree(r->Memory);
    r->Memory = nullptr;
    r->Size = r->Capacity = r->Position = 0;
}

// The capacity rule: the buffer holds n > 0 bytes in whole 8192-byte blocks.
// The data keeps min(Size, n) bytes; everything else is unchanged on failure.
int32_t Reserve(MemStreamRecord* r, int64_t n) {
    // Rounding up adds 8191, which would overflow for larger n.
    if (n > INT64_MAX - (kBlock - 1)) return -2;
    // 1 and 8192 both give 8192, while 8193 gives 16384. An n of 0 would ask realloc for 0 bytes,
    // so callers send that case to FreeBuffer.
    const int64_t capacity = (n + kBlock - 1) / kBlock * kBlock;
    if (capacity != r->Capacity) {
        if (static_cast<uint64_t>(capacity) > SIZE_MAX) return -2;
        // The result goes into its own variable because a failed realloc leaves the old block
        // valid, and r->Memory must go on owning it.
        void* grown = std::realloc(r->Memory, static_cast<size_t>(capacity));
        if (grown == nullptr) return -2;
        r->Memory = static_cast<unsigned char*>(grown);
        r->Capacity = capacity;
    }
    if (r->Size > n) r->Size = n;
    return 0;
}

// Makes the data n bytes long; bytes beyond the old end are zero.
int32_t Resize(MemStreamRecord* r, int64_t n) {
    const int64_t old = r->Size;
    const int32_t rc = Reserve(r, n);
    if (rc != 0) return rc;
    // Clearing is needed even when the block stays the same: going from 100 bytes to 10 and back
    // to 100 keeps the capacity at 8192, and bytes 10 to 99 would otherwise show their old
    // contents.
    if (n > old) std::memset(r->Memory + old, 0, static_cast<size_t>(n - old));
    r->Size = n;
    return 0;
}

void Report(const char* message) {
    std::fputs(message, stderr);
}

// The buffer is sized to the file before reading. After a short read the stream therefore already
// has the new length, and its position has not been reset.
int32_t LoadFile(MemStreamRecord* r, const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    // A directory or a device opens too, but has no bytes to load.
    struct stat info;
    if (f != nullptr && (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode))) {
        std::fclose(f);
        f = nullptr;
    }
    if (f == nullptr) {
        Report("File error!");
        return -3;
    }
    int64_t length = -1;
    // A failed seek leaves -1, the value ftello also returns on failure, so one test below covers
    // both.
    if (fseeko(f, 0, SEEK_END) == 0) length = ftello(f);
    std::rewind(f);
    if (length < 0) {
        std::fclose(f);
        Report("Reading error!");
        return -4;
    }
    // The zero test comes first because Resize must not be called with 0 bytes.
    if (length == 0 || Resize(r, length) != 0) {
        // An empty file leaves an empty stream; a failed allocation leaves it unchanged.
        if (length == 0) FreeBuffer(r);
        Report("Memory error!");
        std::fclose(f);
        return -2;
    }
    int64_t total = 0;
    // A file of 2.5 GiB is read as 1, 1 and 0.5 GiB. A short count means end of file or an error,
    // and the total compared afterwards decides the outcome.
    while (total < length) {
        const size_t ask = static_cast<size_t>(
            length - total < static_cast<int64_t>(kFileChunk) ? length - total : kFileChunk);
        const size_t got = std::fread(r->Memory + total, 1, ask, f);
        total += static_cast<int64_t>(got);
        if (got < ask) break;
    }
    std::fclose(f);
    if (total != r->Size) {
        Report("Reading error!");
        return -4;
    }
    r->Position = 0;
    return 0;
}

// Writes from byte 0 whatever the position is. An empty stream skips the loop and produces an
// empty file. Opening truncates the target, so a later failure leaves a partial file behind.
int32_t SaveFile(MemStreamRecord* r, const char* path) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        Report("File error!");
        return -3;
    }
    int64_t total = 0;
    while (total < r->Size) {
        const size_t ask = static_cast<size_t>(
            r->Size - total < static_cast<int64_t>(kFileChunk) ? r->Size - total : kFileChunk);
        const size_t put = std::fwrite(r->Memory + total, 1, ask, f);
        total += static_cast<int64_t>(put);
        if (put < ask) break;
    }
    // Buffered bytes reach the disk at fclose: a failure there is a short write too.
    const bool closed = std::fclose(f) == 0;
    if (total != r->Size || !closed) {
        Report("Writing error!");
        return -5;
    }
    return 0;
}

// Runs fileOp on the UTF-8 form of a UTF-16 path. An ill-formed path names
// no file: "File error!" and -3.
template <class FileOp>
int32_t WithWidePath(const char16_t* wide, FileOp fileOp) {
    // Building the string can throw, and the callers are extern "C" functions that report failure
    // by status code, so the exception ends here as -2.
    try {
        std::string path;
        if (!torvane::foundation::AppendUtf16AsUtf8(path, wide)) {
            Report("File error!");
            return -3;
        }
        return fileOp(path.c_str());
    } catch (const std::bad_alloc&) {
        Report("Memory error!");
        return -2;
    }
}

} // namespace

extern "C" {

int32_t MemStream__IsInvalidHandle(HMEMSTREAM__* stream) {
    return ZK_IsInvalidHandle_(stream, ZK_KEY_MEMSTREAM);
}

void* MemStream__GetResource(HMEMSTREAM__* stream) {
    return ZK_GetResource_(stream);
}

int32_t MemStream_Create(HMEMSTREAM__** out) {
    if (out == nullptr) return -1;
    void* record = ZK_MAlloc(sizeof(MemStreamRecord));
    if (record == nullptr) return -2;
    // Zero bytes are the empty state: no buffer, and size, capacity and position 0. This has to
    // come before the key is set.
    std::memset(record, 0, sizeof(MemStreamRecord));
    *out = static_cast<HMEMSTREAM__*>(ZK_ZeroResource_(record, ZK_KEY_MEMSTREAM));
    return 0;
}

int32_t MemStream_Release(HMEMSTREAM__* stream) {
    if (MemStream__IsInvalidHandle(stream)) return -1;
    MemStreamRecord* r = Rec(stream);
    // The buffer goes first, since its pointer lives in the record freed below.
    FreeBuffer(r);
    r->Key = 0;
    ZK_MFree(r);
    return 0;
}

int32_t MemStream_Clear(HMEMSTREAM__* stream) {
    if (MemStream__IsInvalidHandle(stream)) return -1;
    FreeBuffer(Rec(stream));
    return 0;
}

void* MemStream_GetMemory(HMEMSTREAM__* stream) {
    if (MemStream__IsInvalidHandle(stream)) return nullptr;
    return Rec(stream)->Memory;
}

int64_t MemStream_GetPosition(HMEMSTREAM__* stream) {
    if (MemStream__IsInvalidHandle(stream)) return -1;
    return Rec(stream)->Position;
}

int64_t MemStream_GetSize(HMEMSTREAM__* stream) {
    if (MemStream__IsInvalidHandle(stream)) return -1;
    return Rec(stream)->Size;
}

int32_t MemStream_SetPosition(HMEMSTREAM__* stream, int64_t pos) {
    if (MemStream__IsInvalidHandle(stream)) return -1;
    if (pos < 0) return -7;
    Rec(stream)->Position = pos;
    return 0;
}

// Adds no data bytes but can cut them: with 10000 bytes held, n = 5000 leaves capacity 8192 and
// size 5000, with the position unchanged. A larger reserve lasts only until the size next changes,
// because growing by a write applies the same rule to the new end.
int32_t MemStream__SetCapacity(HMEMSTREAM__* stream, int64_t n) {
    if (MemStream__IsInvalidHandle(stream)) return -1;
    if (n < 0) return -7;
    MemStreamRecord* r = Rec(stream);
    if (n == 0) {
        FreeBuffer(r);
        return 0;
    }
    return Reserve(r, n);
}

int32_t MemStream_SetSize(HMEMSTREAM__* stream, int64_t n) {
    if (MemStream__IsInvalidHandle(stream)) return -1;
    if (n < 0) return -7;
    MemStreamRecord* r = Rec(stream);
    // An unchanged size keeps the position and a larger capacity set earlier.
    if (n == r->Size) return 0;
    if (n == 0) {
        FreeBuffer(r);
        return 0;
    }
    // Must be worked out before Resize, which overwrites Size.
    const bool shrinks = n < r->Size;
    const int32_t rc = Resize(r, n);
    if (rc != 0) return rc;
    if (shrinks) r->Position = 0;
    return 0;
}

int32_t MemStream_Read(HMEMSTREAM__* stream, void* dest, int64_t n) {
    if (MemStream__IsInvalidHandle(stream) || dest == nullptr) return -1;
    if (n < 0) return -7;
    MemStreamRecord* r = Rec(stream);
    // Subtracting avoids the overflow that Position + n could cause. With size 10 and position 8,
    // n = 3 exceeds the 2 bytes left and fails. A position past the end fails even for n = 0.
    if (r->Position > r->Size || n > r->Size - r->Position) return -6;
    // An empty stream has a null buffer, which memcpy must not be given even for 0 bytes.
    if (n > 0) std::memcpy(dest, r->Memory + r->Position, static_cast<size_t>(n));
    r->Position += n;
    return 0;
}

int32_t MemStream_Write(HMEMSTREAM__* stream, const void* src, int64_t n) {
    if (MemStream__IsInvalidHandle(stream) || src == nullptr) return -1;
    if (n < 0) return -7;
    MemStreamRecord* r = Rec(stream);
    if (n > INT64_MAX - r->Position) return -2;
    const int64_t end = r->Position + n;
    // With size 10, position 20 and n = 5 the end is 25: Resize zeroes bytes 10 to 24, then the
    // copy fills 20 to 24. With n = 0 the size still grows to 20. The source must not lie in the
    // stream's own buffer, since growing may move it.
    if (end > r->Size) {
        // Grows the data; a gap between the old end and the position reads as zeros.
        const int32_t rc = Resize(r, end);
        if (rc != 0) return rc;
    }
    if (n > 0) std::memcpy(r->Memory + r->Position, src, static_cast<size_t>(n));
    r->Position = end;
    return 0;
}

int32_t MemStream_LoadFromFileA(HMEMSTREAM__* stream, const char* fileName) {
    if (MemStream__IsInvalidHandle(stream) || fileName == nullptr) return -1;
    return LoadFile(Rec(stream), fileName);
}

int32_t MemStream_LoadFromFileW(HMEMSTREAM__* stream, const char16_t* fileName) {
    // The handle is checked before the path is converted, so a bad handle gives -1 without a
    // message.
    if (MemStream__IsInvalidHandle(stream) || fileName == nullptr) return -1;
    return WithWidePath(fileName, [&](const char* path) { return LoadFile(Rec(stream), path); });
}

int32_t MemStream_SaveToFileA(HMEMSTREAM__* stream, const char* fileName) {
    if (MemStream__IsInvalidHandle(stream) || fileName == nullptr) return -1;
    return SaveFile(Rec(stream), fileName);
}

int32_t MemStream_SaveToFileW(HMEMSTREAM__* stream, const char16_t* fileName) {
    if (MemStream__IsInvalidHandle(stream) || fileName == nullptr) return -1;
    return WithWidePath(fileName, [&](const char* path) { return SaveFile(Rec(stream), path); });
}

} // extern "C"
