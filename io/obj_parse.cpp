// The OBJ reader's parse stage: statement scan, number reading and element
// records. One template per reader, instantiated for 8-bit and UTF-16 text.
#include "io/obj_parse.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/zk_core.h"
#include "io/text_scan_internal.h"
#include "io/utf16_internal.h"

static_assert(sizeof(_OBJ3D_ELEMENT) == 12);
static_assert(sizeof(_OBJ3D_ELEMENT_VERTEX) == 28);
static_assert(sizeof(_OBJ3D_ELEMENT_VECTOR) == 24);
static_assert(sizeof(_OBJ3D_ELEMENT_POLYGON) == 20);
static_assert(sizeof(_OBJ3D_FACE_VERTEX) == 12);
static_assert(sizeof(_OBJ3D_ELEMENT_GROUP) == 12);
static_assert(sizeof(_OBJ3D_ELEMENT_SMOOTH) == 16);

namespace {

using namespace torvane::io;

// ---- Numbers. ----

// Powers of ten as the nearest doubles, 10^kPow10Min ... 10^kPow10Max; below
// that range 10^k rounds to 0 in double precision.
constexpr int kPow10Min = -323;
constexpr int kPow10Max = 50; // decimal exponents are limited to at most 50

struct Pow10Table {
    std::array<double, kPow10Max - kPow10Min + 1> value;
    Pow10Table() {
        for (int k = kPow10Min; k <= kPow10Max; ++k) {
            char buf[16];
            buf[0] = '1';
            buf[1] = 'e';
            const auto res = std::to_chars(buf + 2, buf + sizeof(buf), k);
            double v = 0;
            std::from_chars(buf, res.ptr, v); // correctly rounded, locale-free
            value[static_cast<size_t>(k - kPow10Min)] = v;
        }
    }
};
double Pow10(int64_t k) {
    static const Pow10Table table; // built on first use, safe from any thread
    if (k < kPow10Min) return 0.0;
    return table.value[static_cast<size_t>(k - kPow10Min)];
}

// The largest integer mantissa that can take another digit without leaving
// the exactly representable integers of a double (2^53).
constexpr uint64_t kExactMantissaLimit = (9007199254740992ull - 9) / 10;

template <class C>
int64_t SkipSpaces(const C* text, int64_t end, int64_t pos) {
    while (pos < end && text[pos] == C(' ')) ++pos;
    return pos;
}

// The parts of one number as it is scanned. The mantissa accumulates digit
// by digit in double precision; while the value stays below 2^53 every step
// is exact, so an integer holds it until then, with the same result.
struct NumberParts {
    uint64_t mantissaInt = 0;
    double mantissa = 0;
    bool mantissaIsDouble = false;
    bool negative = false, expNegative = false;
    int64_t fractionDigits = 0;
    int32_t exponent = 0;

    void MantissaDigit(uint32_t d) {
        if (mantissaIsDouble) {
            mantissa = mantissa * 10.0 + d;
        } else if (mantissaInt <= kExactMantissaLimit) {
            mantissaInt = mantissaInt * 10 + d;
        } else {
            mantissa = static_cast<double>(mantissaInt) * 10.0 + d;
            mantissaIsDouble = true;
        }
    }
    void ExponentDigit(uint32_t d) {
        exponent = exponent > (INT32_MAX - static_cast<int32_t>(d)) / 10
                       ? INT32_MAX
                       : exponent * 10 + static_cast<int32_t>(d);
    }
    // value = mantissa * 10^exponent, the decimal exponent limited to at most
    // 50 and the magnitude to [1e-32, 1e32].
    float Value() const {
        const double m = mantissaIsDouble ? mantissa : static_cast<double>(mantissaInt);
        int64_t k = (expNegative ? -int64_t{exponent} : int64_t{exponent}) - fractionDigits;
        if (k > kPow10Max) k = kPow10Max;
        double magnitude = m * Pow10(k);
        // A mantissa that overflowed to infinity times 0 is not a number: it
        // reads as the largest magnitude, like every other too-large value.
        if (!(magnitude <= 1e32)) magnitude = 1e32;
        if (magnitude < 1e-32) magnitude = 1e-32;
        return static_cast<float>(negative ? -magnitude : magnitude);
    }
};

inline bool IsNumberUnit(uint32_t u) {
    return IsDigitUnit(u) || u == '.' || u == '+' || u == '-' || u == 'e' || u == 'E';
}

// The general scan: every character of + - . 0-9 E e is taken, anything else
// stops it. A sign that comes first is the number's, one right after the
// exponent letter the exponent's, any other is skipped; the first "." before
// the exponent starts the fraction and the first E or e the exponent, later
// ones are skipped. Returns the stop index.
template <class C>
int64_t ScanNumber(const C* text, int64_t end, int64_t first, NumberParts& n) {
    bool inFraction = false, inExponent = false;
    int64_t expLetter = -1;
    int64_t pos = first;
    for (; pos < end; ++pos) {
        const uint32_t u = Unit(text[pos]);
        if (IsDigitUnit(u)) {
            if (inExponent) {
                n.ExponentDigit(u - '0');
            } else {
                n.MantissaDigit(u - '0');
                if (inFraction) ++n.fractionDigits;
            }
        } else if (u == '.') {
            if (!inExponent) inFraction = true;
        } else if (u == '+' || u == '-') {
            if (pos == first)
                n.negative = u == '-';
            else if (pos == expLetter + 1)
                n.expNegative = u == '-';
        } else if (u == 'e' || u == 'E') {
            if (!inExponent) {
                inExponent = true;
                expLetter = pos;
            }
        } else {
            break;
        }
    }
    return pos;
}

// The common shape [sign] digits [. digits] [e [sign] digits] read straight
// through. It gives the general scan's result whenever the character after it
// cannot continue a number; otherwise returns -1 and the general scan runs.
template <class C>
int64_t ScanPlainNumber(const C* text, int64_t end, int64_t first, NumberParts& n) {
    int64_t pos = first;
    if (pos < end && (text[pos] == C('-') || text[pos] == C('+')))
        n.negative = text[pos++] == C('-');
    while (pos < end && IsDigitUnit(Unit(text[pos]))) n.MantissaDigit(Unit(text[pos++]) - '0');
    if (pos < end && text[pos] == C('.')) {
        ++pos;
        for (; pos < end && IsDigitUnit(Unit(text[pos])); ++pos) {
            n.MantissaDigit(Unit(text[pos]) - '0');
            ++n.fractionDigits;
        }
    }
    if (pos < end && (text[pos] == C('e') || text[pos] == C('E'))) {
        ++pos;
        if (pos < end && (text[pos] == C('-') || text[pos] == C('+')))
            n.expNegative = text[pos++] == C('-');
        while (pos < end && IsDigitUnit(Unit(text[pos]))) n.ExponentDigit(Unit(text[pos++]) - '0');
    }
    if (pos < end && IsNumberUnit(Unit(text[pos]))) return -1;
    return pos;
}

// Reads one number after spaces; returns the stop index, or -1 when no
// number character follows.
template <class C>
int64_t ReadFloat(const C* text, int64_t end, int64_t start, float* value) {
    const int64_t first = SkipSpaces(text, end, start);
    NumberParts n;
    int64_t pos = ScanPlainNumber(text, end, first, n);
    if (pos < 0) {
        n = NumberParts();
        pos = ScanNumber(text, end, first, n);
    }
    if (pos == first) return -1;
    *value = n.Value();
    return pos;
}

// Reads an integer: spaces, an optional sign, at least one digit. The
// magnitude saturates, so a long run of digits cannot overflow.
template <class C>
int64_t ReadLong(const C* text, int64_t end, int64_t start, int32_t* value,
                 bool skipSpaces = true) {
    int64_t pos = skipSpaces ? SkipSpaces(text, end, start) : start;
    bool negative = false;
    if (pos < end && (text[pos] == C('+') || text[pos] == C('-'))) {
        negative = text[pos] == C('-');
        ++pos;
    }
    const int64_t digits = pos;
    int64_t magnitude = 0;
    for (; pos < end; ++pos) {
        const uint32_t u = Unit(text[pos]);
        if (!IsDigitUnit(u)) break;
        magnitude = magnitude * 10 + (u - '0');
        if (magnitude > int64_t{INT32_MAX} + 1) magnitude = int64_t{INT32_MAX} + 1;
    }
    if (pos == digits) return -1;
    if (negative)
        *value = static_cast<int32_t>(-magnitude);
    else
        *value = static_cast<int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
    return pos;
}

template <class C>
int32_t ReadFloats(const C* text, int64_t end, int64_t start, float* values, int32_t maxCount) {
    int32_t n = 0;
    int64_t pos = start;
    while (n < maxCount) {
        pos = ReadFloat(text, end, pos, &values[n]);
        if (pos < 0) break;
        ++n;
    }
    return n;
}

// ---- Statement scan. ----

template <class C>
int64_t FindFirstName(const C* text, int64_t end, int64_t start, int64_t* nameLength,
                      int64_t* statementEnd) {
    int64_t pos = start < 0 ? 0 : start;
    while (pos < end) {
        const uint32_t u = Unit(text[pos]);
        if (IsLineBreakUnit(u)) {
            ++pos;
            continue;
        }
        if (u == '#') { // a comment runs to the line end
            pos = FindLineBreak(text, end, pos);
            continue;
        }
        const int64_t stmtEnd = FindStatementEnd(text, end, pos);
        const int64_t name = FindFirst(text, stmtEnd, pos, IsNameUnit);
        if (name < 0) {
            pos = stmtEnd;
            continue;
        }
        const int64_t nameEnd =
            FindFirstOrEnd(text, stmtEnd, name, [](uint32_t c) { return !IsNameUnit(c); });
        *nameLength = nameEnd - name;
        *statementEnd = stmtEnd;
        return name;
    }
    return -1;
}

inline uint32_t Lower(uint32_t u) {
    return u - 'A' <= 'Z' - 'A' ? u + ('a' - 'A') : u;
}

template <class C>
int32_t NameType(const C* name, int64_t length) {
    if (name == nullptr || length < 1 || length > 2) return OBJ3D_TYPE_NONE;
    const uint32_t first = Lower(Unit(name[0]));
    if (length == 1) {
        switch (first) {
        case 'v': return OBJ3D_TYPE_V;
        case 'f': return OBJ3D_TYPE_F;
        case 'g': return OBJ3D_TYPE_G;
        case 's': return OBJ3D_TYPE_S;
        default: return OBJ3D_TYPE_NONE;
        }
    }
    if (first != 'v') return OBJ3D_TYPE_NONE;
    const uint32_t second = Lower(Unit(name[1]));
    if (second == 't') return OBJ3D_TYPE_VT;
    if (second == 'n') return OBJ3D_TYPE_VN;
    return OBJ3D_TYPE_NONE;
}

template <class C>
int64_t ReadNewElementLine(const C* text, int64_t end, int64_t start, _OBJ3D_STATEMENT* out) {
    int64_t pos = start;
    for (;;) {
        int64_t nameLength = 0, statementEnd = 0;
        const int64_t name = FindFirstName(text, end, pos, &nameLength, &statementEnd);
        if (name < 0) return -1;
        const int32_t type = NameType(text + name, nameLength);
        if (type != OBJ3D_TYPE_NONE) {
            out->ArgStart = name + nameLength;
            out->ArgEnd = statementEnd;
            out->Type = type;
            out->Reserved = 0;
            return statementEnd;
        }
        pos = statementEnd;
    }
}

// ---- Element records. ----

// The element records of one parsed file live in a few large blocks that
// are freed together: a file holds millions of small records.
class ElementArena {
public:
    ElementArena() = default;
    ElementArena(const ElementArena&) = delete;
    ElementArena& operator=(const ElementArena&) = delete;
    ~ElementArena() { FreeBlocks(TakeBlocks()); }

    // size bytes at an 8-byte boundary, or null when memory ran out.
    void* Allocate(size_t size) {
        size = (size + 7) & ~size_t{7};
        if (size > left_) {
            if (next_ < size) next_ = size;
            auto* block = static_cast<Block*>(ZK_MAlloc(sizeof(Block) + next_));
            if (block == nullptr) return nullptr;
            block->next = head_;
            head_ = block;
            cur_ = reinterpret_cast<char*>(block + 1);
            left_ = next_;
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
        head_ = nullptr;
        cur_ = nullptr;
        left_ = 0;
        return blocks;
    }
    static void FreeBlocks(void* blocks) {
        for (Block* b = static_cast<Block*>(blocks); b != nullptr;) {
            Block* next = b->next;
            ZK_MFree(b);
            b = next;
        }
    }

private:
    struct alignas(8) Block {
        Block* next;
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
    ElementArena* arena = nullptr;
    std::vector<_OBJ3D_FACE_VERTEX> polygon; // the vertices of the face being read

    _OBJ3D_ELEMENT* NewElement(uint32_t type, uint64_t size) {
        void* block = arena ? arena->Allocate(static_cast<size_t>(size))
                            : ZK_MAlloc(static_cast<size_t>(size));
        if (block == nullptr) return nullptr;
        const _OBJ3D_ELEMENT head = {size, type};
        std::memcpy(block, &head, sizeof(head));
        return static_cast<_OBJ3D_ELEMENT*>(block);
    }
};

// Why an element reader gave no element: unreadable arguments leave a null
// table entry, exhausted memory fails the whole parse.
enum class ReadResult { Element, Unreadable, OutOfMemory };

struct Made {
    _OBJ3D_ELEMENT* element;
    ReadResult result;
};

Made Fail(ReadResult r) {
    return {nullptr, r};
}

// Reads v, v/vt, v//vn or v/vt/vn; each index after optional spaces (when
// skipSpaces) and an optional sign, with at least one digit.
template <class C>
int64_t ReadPolygonIndices(const C* text, int64_t end, int64_t start, _OBJ3D_FACE_VERTEX* vertex,
                           uint32_t* form, bool skipSpaces = true) {
    _OBJ3D_FACE_VERTEX fv = {0, 0, 0};
    int64_t pos = ReadLong(text, end, start, &fv.v, skipSpaces);
    if (pos < 0) return -1;
    uint32_t f = OBJ3D_FORM_V;
    if (pos < end && text[pos] == C('/')) {
        ++pos;
        if (pos < end && text[pos] == C('/')) {
            pos = ReadLong(text, end, pos + 1, &fv.vn, skipSpaces);
            if (pos < 0) return -1;
            f = OBJ3D_FORM_V_VN;
        } else {
            pos = ReadLong(text, end, pos, &fv.vt, skipSpaces);
            if (pos < 0) return -1;
            f = OBJ3D_FORM_V_VT;
            if (pos < end && text[pos] == C('/')) {
                pos = ReadLong(text, end, pos + 1, &fv.vn, skipSpaces);
                if (pos < 0) return -1;
                f = OBJ3D_FORM_V_VT_VN;
            }
        }
    }
    *vertex = fv;
    *form = f;
    return pos;
}

// The most vertices one polygon record can describe (its size stays a signed
// 32-bit count of bytes).
constexpr int32_t kMaxPolygonVerts = (INT32_MAX - 20) / 12;

template <class C>
Made MakePolygon(ReadContext& cx, const C* text, int64_t end, int64_t start) {
    std::vector<_OBJ3D_FACE_VERTEX>& buf = cx.polygon;
    buf.clear();
    uint32_t mask = OBJ3D_FORM_V_VT_VN;
    int64_t pos = start;
    while (static_cast<int64_t>(buf.size()) < kMaxPolygonVerts) {
        pos = SkipSpaces(text, end, pos);
        if (pos >= end) break;
        // A token holds no space, so reading it without skipping spaces
        // cannot leave it: a space where an index should be fails the token
        // just as the token's end would.
        _OBJ3D_FACE_VERTEX fv;
        uint32_t form;
        pos = ReadPolygonIndices(text, end, pos, &fv, &form, false);
        if (pos < 0) break;
        buf.push_back(fv);
        mask &= form;
        if (pos < end && text[pos] != C(' ')) // the rest of the token is ignored
            pos = FindFirstOrEnd(text, end, pos, [](uint32_t u) { return u == ' '; });
    }
    if (buf.empty()) return Fail(ReadResult::Unreadable);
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
    out.assign(text, static_cast<size_t>(n));
}
void NameBytes(const char16_t* text, int64_t n, std::string& out) {
    out.clear();
    AppendUtf16AsUtf8(out, text, static_cast<size_t>(n));
}

template <class C>
Made MakeGroup(ReadContext& cx, const C* text, int64_t end, int64_t start) {
    const int64_t pos = SkipSpaces(text, end, start);
    if (pos >= end) return Fail(ReadResult::Unreadable);
    std::string name;
    NameBytes(text + pos, end - pos, name);
    _OBJ3D_ELEMENT* e = cx.NewElement(OBJ3D_TYPE_G, sizeof(_OBJ3D_ELEMENT_GROUP) + name.size() + 1);
    if (e == nullptr) return Fail(ReadResult::OutOfMemory);
    std::memcpy(reinterpret_cast<char*>(e) + sizeof(_OBJ3D_ELEMENT_GROUP), name.c_str(),
                name.size() + 1);
    return {e, ReadResult::Element};
}

template <class C>
Made MakeSmooth(ReadContext& cx, const C* text, int64_t end, int64_t start) {
    int32_t group = 0;
    const int64_t name = FindFirst(text, end, start, IsNameUnit);
    if (name >= 0) {
        const int64_t nameEnd =
            FindFirstOrEnd(text, end, name, [](uint32_t c) { return !IsNameUnit(c); });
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
Made MakeFloats(ReadContext& cx, const C* text, int64_t end, int64_t start, uint32_t type) {
    float v[4] = {0, 0, 0, 1};
    const int32_t want = type == OBJ3D_TYPE_V ? 4 : 3;
    const int32_t least = type == OBJ3D_TYPE_VT ? 1 : 3;
    if (ReadFloats(text, end, start, v, want) < least) return Fail(ReadResult::Unreadable);
    const uint64_t size =
        type == OBJ3D_TYPE_V ? sizeof(_OBJ3D_ELEMENT_VERTEX) : sizeof(_OBJ3D_ELEMENT_VECTOR);
    _OBJ3D_ELEMENT* e = cx.NewElement(type, size);
    if (e == nullptr) return Fail(ReadResult::OutOfMemory);
    std::memcpy(reinterpret_cast<char*>(e) + sizeof(_OBJ3D_ELEMENT), v,
                static_cast<size_t>(size) - sizeof(_OBJ3D_ELEMENT));
    return {e, ReadResult::Element};
}

template <class C>
Made MakeElement(ReadContext& cx, const C* text, const _OBJ3D_STATEMENT& s) {
    switch (s.Type) {
    case OBJ3D_TYPE_V:
    case OBJ3D_TYPE_VT:
    case OBJ3D_TYPE_VN: return MakeFloats(cx, text, s.ArgEnd, s.ArgStart, s.Type);
    case OBJ3D_TYPE_F: return MakePolygon(cx, text, s.ArgEnd, s.ArgStart);
    case OBJ3D_TYPE_G: return MakeGroup(cx, text, s.ArgEnd, s.ArgStart);
    case OBJ3D_TYPE_S: return MakeSmooth(cx, text, s.ArgEnd, s.ArgStart);
    default: return Fail(ReadResult::Unreadable);
    }
}

// A parsed file with the arena blocks its elements live in.
struct FileRecord {
    _OBJ3D_BFIM_FILE file; // first: a file pointer is the record's address
    void* blocks;
};

// The element table while it grows; it becomes the file's table.
class ElementTable {
public:
    ElementTable() = default;
    ElementTable(const ElementTable&) = delete;
    ElementTable& operator=(const ElementTable&) = delete;
    ~ElementTable() { ZK_MFree(data_); }
    bool Push(_OBJ3D_ELEMENT* e) {
        if (size_ == capacity_) {
            const size_t grown = capacity_ ? capacity_ * 2 : 1024;
            // realloc keeps the block compatible with ZK_MFree, and large
            // tables grow by remapping pages instead of copying.
            void* p = std::realloc(data_, grown * sizeof(_OBJ3D_ELEMENT*));
            if (p == nullptr) return false;
            data_ = static_cast<_OBJ3D_ELEMENT**>(p);
            capacity_ = grown;
        }
        data_[size_++] = e;
        return true;
    }
    size_t Size() const { return size_; }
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

template <class C>
_OBJ3D_BFIM_FILE* CreateFile(const C* text, int64_t length, _OBJ3D_BFIM_FILE** out) {
    if (out != nullptr) *out = nullptr;
    if (text == nullptr) return nullptr;
    const int64_t end = length > 0 ? length : TextLength(text);
    ElementArena arena;
    ElementTable table;
    try {
        ReadContext cx;
        cx.arena = &arena;
        _OBJ3D_STATEMENT s;
        for (int64_t pos = ReadNewElementLine(text, end, 0, &s); pos >= 0;
             pos = ReadNewElementLine(text, end, pos, &s)) {
            // More statements than a count can name, or no memory left: no file.
            if (table.Size() >= static_cast<size_t>(INT32_MAX)) return nullptr;
            const Made made = MakeElement(cx, text, s);
            if (made.result == ReadResult::OutOfMemory || !table.Push(made.element)) return nullptr;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (table.Size() == 0) return nullptr;
    auto* record = static_cast<FileRecord*>(ZK_MAlloc(sizeof(FileRecord)));
    if (record == nullptr) return nullptr;
    record->file.NumElements = static_cast<int32_t>(table.Size());
    record->file.Elements = table.Take();
    record->blocks = arena.TakeBlocks();
    if (out != nullptr) *out = &record->file;
    return &record->file;
}

// The public element readers: null for unreadable arguments and for
// exhausted memory alike.
_OBJ3D_ELEMENT* Public(const Made& made) {
    return made.element;
}

template <class F>
_OBJ3D_ELEMENT* Guarded(F make) {
    try {
        ReadContext cx; // one heap block per element
        return Public(make(cx));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

template <class C>
int64_t EndOf(const C* text, int64_t end) {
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

void OBJ3D_BFIM_ReleaseFile(_OBJ3D_BFIM_FILE* file) {
    if (file == nullptr) return;
    auto* record = reinterpret_cast<FileRecord*>(file);
    ElementArena::FreeBlocks(record->blocks);
    ZK_MFree(record->file.Elements);
    ZK_MFree(record);
}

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

_OBJ3D_ELEMENT* OBJ3D_Read_Line_PolygonA(const char* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return Guarded([&](ReadContext& cx) { return MakePolygon(cx, text, EndOf(text, end), start); });
}
_OBJ3D_ELEMENT* OBJ3D_Read_Line_PolygonW(const char16_t* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return Guarded([&](ReadContext& cx) { return MakePolygon(cx, text, EndOf(text, end), start); });
}

_OBJ3D_ELEMENT* OBJ3D_Read_Line_GroupNameA(const char* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return Guarded([&](ReadContext& cx) { return MakeGroup(cx, text, EndOf(text, end), start); });
}
_OBJ3D_ELEMENT* OBJ3D_Read_Line_GroupNameW(const char16_t* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return Guarded([&](ReadContext& cx) { return MakeGroup(cx, text, EndOf(text, end), start); });
}

_OBJ3D_ELEMENT* OBJ3D_Read_Line_SmoothA(const char* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return Guarded([&](ReadContext& cx) { return MakeSmooth(cx, text, EndOf(text, end), start); });
}
_OBJ3D_ELEMENT* OBJ3D_Read_Line_SmoothW(const char16_t* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return Guarded([&](ReadContext& cx) { return MakeSmooth(cx, text, EndOf(text, end), start); });
}

_OBJ3D_ELEMENT* OBJ3D_Read_Line_CreateA(const char* text, const _OBJ3D_STATEMENT* statement) {
    if (text == nullptr || statement == nullptr || statement->ArgStart < 0) return nullptr;
    return Guarded([&](ReadContext& cx) { return MakeElement(cx, text, *statement); });
}
_OBJ3D_ELEMENT* OBJ3D_Read_Line_CreateW(const char16_t* text, const _OBJ3D_STATEMENT* statement) {
    if (text == nullptr || statement == nullptr || statement->ArgStart < 0) return nullptr;
    return Guarded([&](ReadContext& cx) { return MakeElement(cx, text, *statement); });
}

} // extern "C"
