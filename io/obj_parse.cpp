// The OBJ reader's parse stage: element records from the statements that
// io/obj_scan_internal.h reads. One template per reader, instantiated for
// 8-bit and UTF-16 text.
#include "io/obj_parse.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/zk_core.h"
#include "foundation/zk_nothrow.h"
#include "foundation/zk_utf8.h"
#include "io/obj_scan_internal.h"
#include "io/text_scan_internal.h"

// The records are variable-length byte layouts, and the readers below place data by these sizes. A
// header of 12 bytes is an 8-byte size and a 4-byte type without padding; a vertex adds four
// floats (12 + 16 = 28), a vector three (12 + 12 = 24). A padded or reordered struct must fail
// here and not shift the data.
static_assert(sizeof(_OBJ3D_ELEMENT) == 12);
static_assert(sizeof(_OBJ3D_ELEMENT_VERTEX) == 28);
static_assert(sizeof(_OBJ3D_ELEMENT_VECTOR) == 24);
static_assert(sizeof(_OBJ3D_ELEMENT_POLYGON) == 20);
static_assert(sizeof(_OBJ3D_FACE_VERTEX) == 12);
static_assert(sizeof(_OBJ3D_ELEMENT_GROUP) == 12);
static_assert(sizeof(_OBJ3D_ELEMENT_SMOOTH) == 16);

namespace {

using namespace torvane::io;

// ---- Element records. ----

// The element records of one parsed file live in a few large blocks that
// are freed together: a file holds millions of small records.
class ElementArena {
public:
    ElementArena() = default;
    // Copying is barred because two arenas holding the same chain would free it twice.
    ElementArena(const ElementArena&) = delete;
    ElementArena& operator=(const ElementArena&) = delete;
    // Frees whatever TakeBlocks has not handed out, so a parse that gives up drops its elements
    // without further cleanup.
    ~ElementArena() { FreeBlocks(TakeBlocks()); }

    // size bytes at an 8-byte boundary, or null when memory ran out.
    void* Allocate(size_t size) {
        // Rounds up to a multiple of 8, so cur_ stays on an 8-byte boundary: 68 becomes 72, and 24
        // stays 24.
        size = (size + 7) & ~size_t{7};
        if (size > left_) {
            // A record larger than the next planned block, such as a face with very many vertices,
            // raises the block size to fit it. The unused tail of the current block is abandoned.
            if (next_ < size) next_ = size;
            auto* block = static_cast<Block*>(ZK_MAlloc(sizeof(Block) + next_));
            // Nothing has changed but next_, so the blocks made so far stay linked and usable.
            if (block == nullptr) return nullptr;
            block->Next = head_;
            head_ = block;
            cur_ = reinterpret_cast<char*>(block + 1);
            left_ = next_;
            // Usable block sizes run 16 KiB, 32 KiB and so on, up to 4 MiB after eight doublings,
            // which keeps small files cheap and allocations few for large ones. An oversized
            // request can push past that: 3 MiB is doubled to 6 MiB, and growth then stops.
            if (next_ < kMaxBlock) next_ *= 2;
        }
        void* p = cur_;
        cur_ += size;
        left_ -= size;
        return p;
    }
    // Hands the blocks to the caller (for FreeBlocks later).
    void* TakeBlocks() {
        void* blocks = head_;
        // Forgetting the chain moves ownership to the caller, and left_ = 0 forces a later
        // Allocate to start a new block instead of writing into one handed out.
        head_ = nullptr;
        cur_ = nullptr;
        left_ = 0;
        return blocks;
    }
    // Static because a parsed file is released long after its arena is gone; the first block's
    // address is enough. Null frees nothing.
    static void FreeBlocks(void* blocks) {
        for (Block* b = static_cast<Block*>(blocks); b != nullptr;) {
            // Read before the free, since the link lies inside the block being freed.
            Block* next = b->Next;
            ZK_MFree(b);
            b = next;
        }
    }

private:
    // The alignment keeps the header's size a multiple of 8, so the records right behind it start
    // on a boundary too.
    struct alignas(8) Block {
        Block* Next;
    };
    static constexpr size_t kMaxBlock = size_t{4} << 20;
    Block* head_ = nullptr;
    char* cur_ = nullptr;
    size_t left_ = 0;
    size_t next_ = size_t{16} << 10;
};

// Where the element readers put their records: the parsed file's arena, or
// one heap block per record for the single-statement readers.
struct ReadContext {
    // Null selects one heap block per record. The choice also decides the release: a record from
    // the arena lies inside a larger block and must not be passed to OBJ3D_BFIM_ReleaseElement.
    ElementArena* Arena = nullptr;
    // Kept here and not in MakePolygon so that its memory is reused from one face to the next.
    std::vector<_OBJ3D_FACE_VERTEX> Polygon; // the vertices of the face being read

    // Fills in only the header; the caller must write the rest of the record. The size stored is
    // the exact one, not the arena's rounded one.
    _OBJ3D_ELEMENT* NewElement(uint32_t type, uint64_t size) {
        void* block = Arena ? Arena->Allocate(static_cast<size_t>(size))
                            : ZK_MAlloc(static_cast<size_t>(size));
        if (block == nullptr) return nullptr;
        const _OBJ3D_ELEMENT head = {size, type};
        // Copied as bytes, because the packed header need not have the alignment its 8-byte size
        // field would want.
        std::memcpy(block, &head, sizeof(head));
        return static_cast<_OBJ3D_ELEMENT*>(block);
    }
};

// Why an element reader gave no element: unreadable arguments leave a null
// table entry, exhausted memory fails the whole parse.
enum class ReadResult { Element, Unreadable, OutOfMemory };

// An element reader's result: the new element, or null and why.
struct ElementResult {
    _OBJ3D_ELEMENT* Element;
    ReadResult Result;
};

ElementResult Fail(ReadResult r) {
    return {nullptr, r};
}

// Collects the face's vertices first, since the record's size depends on their number, then
// allocates once and copies them behind the fixed part.
template <class C>
ElementResult MakePolygon(ReadContext& cx, const C* text, int64_t end, int64_t start) {
    std::vector<_OBJ3D_FACE_VERTEX>& buf = cx.Polygon;
    buf.clear();
    // Starts with all parts present and is narrowed by each vertex, so the mask keeps only what
    // all vertices have: two corners with position, texture and normal and one without a normal
    // give a mask without the normal.
    uint32_t mask = OBJ3D_FORM_V_VT_VN;
    ForEachFaceVertex(text, end, start, [&](const _OBJ3D_FACE_VERTEX& fv, uint32_t form) {
        buf.push_back(fv);
        mask &= form;
    });
    // Only a face without a readable vertex is refused. One or two vertices still make an element,
    // so users of the record must check Count before forming triangles.
    if (buf.empty()) return Fail(ReadResult::Unreadable);
    // Four vertices, for example, take 20 + 4 * 12 = 68 bytes.
    const uint64_t size = sizeof(_OBJ3D_ELEMENT_POLYGON) + sizeof(_OBJ3D_FACE_VERTEX) * buf.size();
    _OBJ3D_ELEMENT* e = cx.NewElement(OBJ3D_TYPE_F, size);
    if (e == nullptr) return Fail(ReadResult::OutOfMemory);
    char* bytes = reinterpret_cast<char*>(e);
    const int32_t count = static_cast<int32_t>(buf.size());
    std::memcpy(bytes + offsetof(_OBJ3D_ELEMENT_POLYGON, Mask), &mask, sizeof(mask));
    std::memcpy(bytes + offsetof(_OBJ3D_ELEMENT_POLYGON, Count), &count, sizeof(count));
    std::memcpy(bytes + sizeof(_OBJ3D_ELEMENT_POLYGON), buf.data(),
                sizeof(_OBJ3D_FACE_VERTEX) * buf.size());
    return {e, ReadResult::Element};
}

// The group name's bytes: 8-bit text as it is, UTF-16 text as UTF-8.
void NameBytes(const char* text, int64_t n, std::string& out) {
    // The bytes are taken over without any conversion or check of their encoding.
    out.assign(text, static_cast<size_t>(n));
}
void NameBytes(const char16_t* text, int64_t n, std::string& out) {
    out.clear();
    torvane::foundation::AppendUtf16AsUtf8(out, std::u16string_view(text, static_cast<size_t>(n)));
}

// The name is everything from the first non-blank unit to the end of the arguments, so blanks
// inside it are kept: "left wing" stays one name. Arguments made of blanks alone are unreadable.
template <class C>
ElementResult MakeGroup(ReadContext& cx, const C* text, int64_t end, int64_t start) {
    const int64_t pos = SkipBlanks(text, end, start);
    if (pos >= end) return Fail(ReadResult::Unreadable);
    // May throw when memory runs out; the callers, CreateFile and ReadOneElement, turn that into a
    // null result.
    std::string name;
    NameBytes(text + pos, end - pos, name);
    // The extra byte is for the terminating zero, which the copy below takes along from c_str().
    // "left wing" gives 12 + 9 + 1 = 22 bytes.
    _OBJ3D_ELEMENT* e = cx.NewElement(OBJ3D_TYPE_G, sizeof(_OBJ3D_ELEMENT_GROUP) + name.size() + 1);
    if (e == nullptr) return Fail(ReadResult::OutOfMemory);
    std::memcpy(reinterpret_cast<char*>(e) + sizeof(_OBJ3D_ELEMENT_GROUP), name.c_str(),
                name.size() + 1);
    return {e, ReadResult::Element};
}

// Accepts a group number or the word "off" in any letter case, which is stored as group 0 and so
// cannot be told from a written 0.
template <class C>
ElementResult MakeSmooth(ReadContext& cx, const C* text, int64_t end, int64_t start) {
    int32_t group = 0;
    // The word is looked for first; once one is found, the number is not tried, and a word other
    // than "off" makes the statement unreadable.
    const int64_t name = FindFirst(text, end, start, IsNameUnit);
    if (name >= 0) {
        const int64_t nameEnd =
            FindFirstOrEnd(text, end, name, [](uint32_t c) { return !IsNameUnit(c); });
        // The length test comes first, so the three units compared after it are known to exist.
        if (nameEnd - name != 3 || Lower(Unit(text[name])) != 'o' ||
            Lower(Unit(text[name + 1])) != 'f' || Lower(Unit(text[name + 2])) != 'f')
            return Fail(ReadResult::Unreadable);
    } else if (ReadLong(text, end, start, &group) < 0) {
        return Fail(ReadResult::Unreadable);
    }
    _OBJ3D_ELEMENT* e = cx.NewElement(OBJ3D_TYPE_S, sizeof(_OBJ3D_ELEMENT_SMOOTH));
    if (e == nullptr) return Fail(ReadResult::OutOfMemory);
    std::memcpy(reinterpret_cast<char*>(e) + offsetof(_OBJ3D_ELEMENT_SMOOTH, Group), &group,
                sizeof(group));
    return {e, ReadResult::Element};
}

// v: three or four numbers (w = 1 when absent); vt: one to three (absent
// components 0); vn: three.
template <class C>
ElementResult MakeFloats(ReadContext& cx, const C* text, int64_t end, int64_t start,
                         uint32_t type) {
    // The defaults for components the text leaves out: a vt with the single number 0.5 becomes
    // (0.5, 0, 0), and a v with three numbers gets w = 1.
    float v[4] = {0, 0, 0, 1};
    if (ReadFloats(text, end, start, v, MostFloatsOf(int32_t(type))) < LeastFloatsOf(int32_t(type)))
        return Fail(ReadResult::Unreadable);
    const uint64_t size =
        type == OBJ3D_TYPE_V ? sizeof(_OBJ3D_ELEMENT_VERTEX) : sizeof(_OBJ3D_ELEMENT_VECTOR);
    _OBJ3D_ELEMENT* e = cx.NewElement(type, size);
    if (e == nullptr) return Fail(ReadResult::OutOfMemory);
    // The record's size decides how many floats are copied: 28 - 12 = 16 bytes, all four, for v,
    // and 24 - 12 = 12 bytes, three, for vt and vn, whose records have no place for the default w.
    std::memcpy(reinterpret_cast<char*>(e) + sizeof(_OBJ3D_ELEMENT), v,
                static_cast<size_t>(size) - sizeof(_OBJ3D_ELEMENT));
    return {e, ReadResult::Element};
}

// Picks the reader by statement type, for the whole-file parse and the single-statement calls
// alike. The offsets in s count from the start of text, so both must belong together.
template <class C>
ElementResult MakeElement(ReadContext& cx, const C* text, const _OBJ3D_STATEMENT& s) {
    switch (s.Type) {
    case OBJ3D_TYPE_V:
    case OBJ3D_TYPE_VT:
    case OBJ3D_TYPE_VN: return MakeFloats(cx, text, s.ArgEnd, s.ArgStart, s.Type);
    case OBJ3D_TYPE_F: return MakePolygon(cx, text, s.ArgEnd, s.ArgStart);
    case OBJ3D_TYPE_G: return MakeGroup(cx, text, s.ArgEnd, s.ArgStart);
    case OBJ3D_TYPE_S: return MakeSmooth(cx, text, s.ArgEnd, s.ArgStart);
    // Treated like bad arguments: in a whole-file parse such a statement still takes up a table
    // entry, a null one.
    default: return Fail(ReadResult::Unreadable);
    }
}

// A parsed file with the arena blocks its elements live in.
struct FileRecord {
    _OBJ3D_BFIM_FILE File; // first: a file pointer is the record's address
    // Head of the arena's block chain, needed to free the elements, which cannot be freed one by
    // one.
    void* Blocks;
};

// The element table while it grows; it becomes the file's table.
class ElementTable {
public:
    ElementTable() = default;
    ElementTable(const ElementTable&) = delete;
    ElementTable& operator=(const ElementTable&) = delete;
    // Frees the table alone; the elements it points to belong to the arena.
    ~ElementTable() { ZK_MFree(data_); }
    // Null is a valid entry and stands for a statement whose arguments could not be read. False
    // means that memory ran out.
    bool Push(_OBJ3D_ELEMENT* e) {
        if (size_ == capacity_) {
            const size_t grown = capacity_ ? capacity_ * 2 : 1024;
            // realloc keeps the block compatible with ZK_MFree, and large
            // tables grow by remapping pages instead of copying.
            void* p = std::realloc(data_, grown * sizeof(_OBJ3D_ELEMENT*));
            // A failed realloc leaves the old table untouched and still held in data_, so the
            // destructor frees it.
            if (p == nullptr) return false;
            data_ = static_cast<_OBJ3D_ELEMENT**>(p);
            capacity_ = grown;
        }
        data_[size_++] = e;
        return true;
    }
    size_t Size() const { return size_; }
    // Passes ownership to the caller. The table is not trimmed: only its first Size() entries are
    // set, and Size() has to be read before this call, which resets it to 0.
    _OBJ3D_ELEMENT** Take() {
        _OBJ3D_ELEMENT** d = data_;
        data_ = nullptr;
        size_ = capacity_ = 0;
        return d;
    }

private:
    _OBJ3D_ELEMENT** data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

// Runs in one pass: each statement found becomes one element or a null entry in the table. The
// arena and the table own everything until the end, so the early returns free it all through their
// destructors.
template <class C>
_OBJ3D_BFIM_FILE* CreateFile(const C* text, int64_t length, _OBJ3D_BFIM_FILE** out) {
    // Cleared first, so the caller's pointer is null after any failure.
    if (out != nullptr) *out = nullptr;
    if (text == nullptr) return nullptr;
    // A length of 0 does not mean an empty text but one that ends at its terminating zero.
    const int64_t end = length > 0 ? length : TextLength(text);
    ElementArena arena;
    ElementTable table;
    try {
        ReadContext cx;
        cx.Arena = &arena;
        _OBJ3D_STATEMENT s;
        // The returned position is where the search for the next statement starts; a negative one
        // means there are no more.
        for (int64_t pos = ReadNewElementLine(text, end, 0, &s); pos >= 0;
             pos = ReadNewElementLine(text, end, pos, &s)) {
            // More statements than a count can name, or no memory left: no file.
            if (table.Size() >= static_cast<size_t>(INT32_MAX)) return nullptr;
            const ElementResult made = MakeElement(cx, text, s);
            // Unreadable arguments are deliberately not a failure here: their null is pushed, so
            // entries stay in step with the statements and users of the table must test for null.
            if (made.Result == ReadResult::OutOfMemory || !table.Push(made.Element)) return nullptr;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // A text without a single statement gives no file, not an empty one.
    if (table.Size() == 0) return nullptr;
    auto* record = static_cast<FileRecord*>(ZK_MAlloc(sizeof(FileRecord)));
    // The last step that can fail, placed before the two Take calls so that the arena and the
    // table still own their memory here.
    if (record == nullptr) return nullptr;
    // Must come before Take, which sets the size back to 0.
    record->File.NumElements = static_cast<int32_t>(table.Size());
    record->File.Elements = table.Take();
    record->Blocks = arena.TakeBlocks();
    if (out != nullptr) *out = &record->File;
    return &record->File;
}

// Runs one single-statement reader with its own context (one heap block per
// element): the element, or null for unreadable arguments and for exhausted
// memory alike.
template <class F>
_OBJ3D_ELEMENT* ReadOneElement(F make) {
    // Keeps an exception from leaving through the C functions below, for instance when the polygon
    // buffer cannot grow.
    return torvane::NullOnBadAlloc([&]() -> _OBJ3D_ELEMENT* {
        // No arena is set, so the element is a heap block of its own, which the caller frees with
        // OBJ3D_BFIM_ReleaseElement.
        ReadContext cx;
        return make(cx).Element;
    });
}

template <class C>
int64_t EndOf(const C* text, int64_t end) {
    // In the functions below an end of 0 or less means the text runs to its terminating zero.
    return end > 0 ? end : TextLength(text);
}

} // namespace

extern "C" {

_OBJ3D_BFIM_FILE* OBJ3D_BFIM_CreateFileFromStrA(const char* text, int64_t length,
                                                _OBJ3D_BFIM_FILE** out) {
    return CreateFile(text, length, out);
}
_OBJ3D_BFIM_FILE* OBJ3D_BFIM_CreateFileFromStrW(const char16_t* text, int64_t length,
                                                _OBJ3D_BFIM_FILE** out) {
    return CreateFile(text, length, out);
}

// Frees the elements, the table and the record together, so element pointers taken from the file
// are invalid afterwards. Null is ignored.
void OBJ3D_BFIM_ReleaseFile(_OBJ3D_BFIM_FILE* file) {
    if (file == nullptr) return;
    // Works only for files made by CreateFile, where the file is the first member of a FileRecord.
    // The record goes last because the other two pointers are read from it.
    auto* record = reinterpret_cast<FileRecord*>(file);
    ElementArena::FreeBlocks(record->Blocks);
    ZK_MFree(record->File.Elements);
    ZK_MFree(record);
}

// For elements from the OBJ3D_Read_Line functions, which have a block of their own; a file's
// elements go with OBJ3D_BFIM_ReleaseFile.
void OBJ3D_BFIM_ReleaseElement(_OBJ3D_ELEMENT* element) {
    ZK_MFree(element);
}

int64_t OBJ3D_FindIndexOfFirstNameA(const char* text, int64_t end, int64_t start,
                                    int64_t* nameLength, int64_t* statementEnd) {
    if (text == nullptr || nameLength == nullptr || statementEnd == nullptr) return -1;
    return FindFirstName(text, EndOf(text, end), start, nameLength, statementEnd);
}
int64_t OBJ3D_FindIndexOfFirstNameW(const char16_t* text, int64_t end, int64_t start,
                                    int64_t* nameLength, int64_t* statementEnd) {
    if (text == nullptr || nameLength == nullptr || statementEnd == nullptr) return -1;
    return FindFirstName(text, EndOf(text, end), start, nameLength, statementEnd);
}

int32_t OBJ3D_GetNameTypeA(const char* name, int64_t length) {
    return NameType(name, length);
}
int32_t OBJ3D_GetNameTypeW(const char16_t* name, int64_t length) {
    return NameType(name, length);
}

// Passing the result back as start walks through a text statement by statement, as CreateFile
// does; a negative result ends the walk.
int64_t OBJ3D_ReadNewElementLineA(const char* text, int64_t end, int64_t start,
                                  _OBJ3D_STATEMENT* out) {
    if (text == nullptr || out == nullptr) return -1;
    return ReadNewElementLine(text, EndOf(text, end), start, out);
}
int64_t OBJ3D_ReadNewElementLineW(const char16_t* text, int64_t end, int64_t start,
                                  _OBJ3D_STATEMENT* out) {
    if (text == nullptr || out == nullptr) return -1;
    return ReadNewElementLine(text, EndOf(text, end), start, out);
}

int64_t OBJ3D_ReadFloatNumberA(const char* text, int64_t end, int64_t start, float* value) {
    if (text == nullptr || value == nullptr || start < 0) return -1;
    return ReadFloat(text, EndOf(text, end), start, value);
}
int64_t OBJ3D_ReadFloatNumberW(const char16_t* text, int64_t end, int64_t start, float* value) {
    if (text == nullptr || value == nullptr || start < 0) return -1;
    return ReadFloat(text, EndOf(text, end), start, value);
}

int64_t OBJ3D_ReadLongNumberA(const char* text, int64_t end, int64_t start, int32_t* value) {
    if (text == nullptr || value == nullptr || start < 0) return -1;
    return ReadLong(text, EndOf(text, end), start, value);
}
int64_t OBJ3D_ReadLongNumberW(const char16_t* text, int64_t end, int64_t start, int32_t* value) {
    if (text == nullptr || value == nullptr || start < 0) return -1;
    return ReadLong(text, EndOf(text, end), start, value);
}

int32_t OBJ3D_Read_Line_FloatsA(const char* text, int64_t end, int64_t start, float* values,
                                int32_t maxCount) {
    // Bad arguments give 0 and not -1, because the result is a count of numbers read and not a
    // position.
    if (text == nullptr || values == nullptr || start < 0) return 0;
    return ReadFloats(text, EndOf(text, end), start, values, maxCount);
}
int32_t OBJ3D_Read_Line_FloatsW(const char16_t* text, int64_t end, int64_t start, float* values,
                                int32_t maxCount) {
    if (text == nullptr || values == nullptr || start < 0) return 0;
    return ReadFloats(text, EndOf(text, end), start, values, maxCount);
}

int64_t OBJ3D_Read_Line_Polygon_IndicesA(const char* text, int64_t end, int64_t start,
                                         _OBJ3D_FACE_VERTEX* vertex, uint32_t* form) {
    if (text == nullptr || vertex == nullptr || form == nullptr || start < 0) return -1;
    return ReadPolygonIndices(text, EndOf(text, end), start, vertex, form);
}
int64_t OBJ3D_Read_Line_Polygon_IndicesW(const char16_t* text, int64_t end, int64_t start,
                                         _OBJ3D_FACE_VERTEX* vertex, uint32_t* form) {
    if (text == nullptr || vertex == nullptr || form == nullptr || start < 0) return -1;
    return ReadPolygonIndices(text, EndOf(text, end), start, vertex, form);
}

// Null can mean bad arguments, a face without a readable vertex or exhausted memory; the caller
// cannot tell which.
_OBJ3D_ELEMENT* OBJ3D_Read_Line_PolygonA(const char* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return ReadOneElement(
        [&](ReadContext& cx) { return MakePolygon(cx, text, EndOf(text, end), start); });
}
_OBJ3D_ELEMENT* OBJ3D_Read_Line_PolygonW(const char16_t* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return ReadOneElement(
        [&](ReadContext& cx) { return MakePolygon(cx, text, EndOf(text, end), start); });
}

_OBJ3D_ELEMENT* OBJ3D_Read_Line_GroupNameA(const char* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return ReadOneElement(
        [&](ReadContext& cx) { return MakeGroup(cx, text, EndOf(text, end), start); });
}
_OBJ3D_ELEMENT* OBJ3D_Read_Line_GroupNameW(const char16_t* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return ReadOneElement(
        [&](ReadContext& cx) { return MakeGroup(cx, text, EndOf(text, end), start); });
}

_OBJ3D_ELEMENT* OBJ3D_Read_Line_SmoothA(const char* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return ReadOneElement(
        [&](ReadContext& cx) { return MakeSmooth(cx, text, EndOf(text, end), start); });
}
_OBJ3D_ELEMENT* OBJ3D_Read_Line_SmoothW(const char16_t* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return ReadOneElement(
        [&](ReadContext& cx) { return MakeSmooth(cx, text, EndOf(text, end), start); });
}

// Takes a statement found by OBJ3D_ReadNewElementLineA in the same text. Its ArgEnd is used as it
// stands, so unlike the functions above, an end of 0 is not stretched to the terminating zero.
_OBJ3D_ELEMENT* OBJ3D_Read_Line_CreateA(const char* text, const _OBJ3D_STATEMENT* statement) {
    if (text == nullptr || statement == nullptr || statement->ArgStart < 0) return nullptr;
    return ReadOneElement([&](ReadContext& cx) { return MakeElement(cx, text, *statement); });
}
_OBJ3D_ELEMENT* OBJ3D_Read_Line_CreateW(const char16_t* text, const _OBJ3D_STATEMENT* statement) {
    if (text == nullptr || statement == nullptr || statement->ArgStart < 0) return nullptr;
    return ReadOneElement([&](ReadContext& cx) { return MakeElement(cx, text, *statement); });
}

} // extern "C"
