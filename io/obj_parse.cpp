// The OBJ reader's parse stage: statement scan, number reading and element
// records. One template per reader, instantiated for 8-bit and UTF-16 text.
#include "io/obj_parse.h"

#include <array>
#include <charconv>
#include <cstddef>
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
const Pow10Table kPow10;

double Pow10(int64_t k) {
    if (k < kPow10Min) return 0.0;
    return kPow10.value[static_cast<size_t>(k - kPow10Min)];
}

// The largest integer mantissa that can take another digit without leaving
// the exactly representable integers of a double (2^53).
constexpr uint64_t kExactMantissaLimit = (9007199254740992ull - 9) / 10;

template <class C>
int64_t SkipSpaces(const C* text, int64_t end, int64_t pos) {
    while (pos < end && text[pos] == C(' ')) ++pos;
    return pos;
}

// Reads one number: the characters + - . 0-9 E e are scanned and anything
// else stops it. The mantissa accumulates digit by digit in double precision
// (exactly in an integer while the value allows, which gives the same
// result), then value = mantissa * 10^exponent, with the decimal exponent
// limited to at most 50 and the magnitude to [1e-32, 1e32].
template <class C>
int64_t ReadFloat(const C* text, int64_t end, int64_t start, float* value) {
    int64_t pos = SkipSpaces(text, end, start);
    const int64_t first = pos;
    bool negative = false, expNegative = false, inFraction = false, inExponent = false;
    int64_t expLetter = -1;
    uint64_t mantissaInt = 0;
    double mantissa = 0;
    bool mantissaIsDouble = false;
    int64_t fractionDigits = 0;
    int32_t exponent = 0;
    for (; pos < end; ++pos) {
        const uint32_t u = Unit(text[pos]);
        if (IsDigitUnit(u)) {
            const uint32_t d = u - '0';
            if (inExponent) {
                exponent = exponent > (INT32_MAX - static_cast<int32_t>(d)) / 10
                               ? INT32_MAX
                               : exponent * 10 + static_cast<int32_t>(d);
            } else {
                if (mantissaIsDouble) {
                    mantissa = mantissa * 10.0 + d;
                } else if (mantissaInt <= kExactMantissaLimit) {
                    mantissaInt = mantissaInt * 10 + d;
                } else {
                    mantissa = static_cast<double>(mantissaInt) * 10.0 + d;
                    mantissaIsDouble = true;
                }
                if (inFraction) ++fractionDigits;
            }
        } else if (u == '.') {
            if (!inExponent) inFraction = true;
        } else if (u == '+' || u == '-') {
            if (pos == first)
                negative = u == '-';
            else if (pos == expLetter + 1)
                expNegative = u == '-';
        } else if (u == 'e' || u == 'E') {
            if (!inExponent) {
                inExponent = true;
                expLetter = pos;
            }
        } else {
            break;
        }
    }
    if (pos == first) return -1;
    if (!mantissaIsDouble) mantissa = static_cast<double>(mantissaInt);
    int64_t decimalExponent =
        (expNegative ? -int64_t{exponent} : int64_t{exponent}) - fractionDigits;
    if (decimalExponent > kPow10Max) decimalExponent = kPow10Max;
    double magnitude = mantissa * Pow10(decimalExponent);
    // A mantissa that overflowed to infinity times 0 is not a number: it
    // reads as the largest magnitude, like every other too-large value.
    if (!(magnitude <= 1e32)) magnitude = 1e32;
    if (magnitude < 1e-32) magnitude = 1e-32;
    *value = static_cast<float>(negative ? -magnitude : magnitude);
    return pos;
}

// Reads an integer: spaces, an optional sign, at least one digit. The
// magnitude saturates, so a long run of digits cannot overflow.
template <class C>
int64_t ReadLong(const C* text, int64_t end, int64_t start, int32_t* value) {
    int64_t pos = SkipSpaces(text, end, start);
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
            pos = FindFirstOrEnd(text, end, pos, IsLineBreakUnit);
            continue;
        }
        const int64_t stmtEnd = FindFirstOrEnd(text, end, pos, IsStatementEndUnit);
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

_OBJ3D_ELEMENT* NewElement(uint32_t type, uint64_t size) {
    void* block = ZK_MAlloc(static_cast<size_t>(size));
    if (block == nullptr) return nullptr;
    const _OBJ3D_ELEMENT head = {size, type};
    std::memcpy(block, &head, sizeof(head));
    return static_cast<_OBJ3D_ELEMENT*>(block);
}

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

template <class C>
int64_t ReadPolygonIndices(const C* text, int64_t end, int64_t start, _OBJ3D_FACE_VERTEX* vertex,
                           uint32_t* form) {
    _OBJ3D_FACE_VERTEX fv = {0, 0, 0};
    int64_t pos = ReadLong(text, end, start, &fv.v);
    if (pos < 0) return -1;
    uint32_t f = OBJ3D_FORM_V;
    if (pos < end && text[pos] == C('/')) {
        ++pos;
        if (pos < end && text[pos] == C('/')) {
            pos = ReadLong(text, end, pos + 1, &fv.vn);
            if (pos < 0) return -1;
            f = OBJ3D_FORM_V_VN;
        } else {
            pos = ReadLong(text, end, pos, &fv.vt);
            if (pos < 0) return -1;
            f = OBJ3D_FORM_V_VT;
            if (pos < end && text[pos] == C('/')) {
                pos = ReadLong(text, end, pos + 1, &fv.vn);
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
Made MakePolygon(const C* text, int64_t end, int64_t start, std::vector<_OBJ3D_FACE_VERTEX>& buf) {
    buf.clear();
    uint32_t mask = OBJ3D_FORM_V_VT_VN;
    int64_t pos = start;
    while (static_cast<int64_t>(buf.size()) < kMaxPolygonVerts) {
        pos = SkipSpaces(text, end, pos);
        if (pos >= end) break;
        const int64_t tokenEnd =
            FindFirstOrEnd(text, end, pos, [](uint32_t u) { return u == ' '; });
        _OBJ3D_FACE_VERTEX fv;
        uint32_t form;
        if (ReadPolygonIndices(text, tokenEnd, pos, &fv, &form) < 0) break;
        buf.push_back(fv);
        mask &= form;
        pos = tokenEnd;
    }
    if (buf.empty()) return Fail(ReadResult::Unreadable);
    const uint64_t size = sizeof(_OBJ3D_ELEMENT_POLYGON) + sizeof(_OBJ3D_FACE_VERTEX) * buf.size();
    _OBJ3D_ELEMENT* e = NewElement(OBJ3D_TYPE_F, size);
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
Made MakeGroup(const C* text, int64_t end, int64_t start) {
    const int64_t pos = SkipSpaces(text, end, start);
    if (pos >= end) return Fail(ReadResult::Unreadable);
    std::string name;
    NameBytes(text + pos, end - pos, name);
    _OBJ3D_ELEMENT* e = NewElement(OBJ3D_TYPE_G, sizeof(_OBJ3D_ELEMENT_GROUP) + name.size() + 1);
    if (e == nullptr) return Fail(ReadResult::OutOfMemory);
    std::memcpy(reinterpret_cast<char*>(e) + sizeof(_OBJ3D_ELEMENT_GROUP), name.c_str(),
                name.size() + 1);
    return {e, ReadResult::Element};
}

template <class C>
Made MakeSmooth(const C* text, int64_t end, int64_t start) {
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
    _OBJ3D_ELEMENT* e = NewElement(OBJ3D_TYPE_S, sizeof(_OBJ3D_ELEMENT_SMOOTH));
    if (e == nullptr) return Fail(ReadResult::OutOfMemory);
    std::memcpy(reinterpret_cast<char*>(e) + offsetof(_OBJ3D_ELEMENT_SMOOTH, Group), &group,
                sizeof(group));
    return {e, ReadResult::Element};
}

// v: three or four numbers (w = 1 when absent); vt: one to three (absent
// components 0); vn: three.
template <class C>
Made MakeFloats(const C* text, int64_t end, int64_t start, uint32_t type) {
    float v[4] = {0, 0, 0, 1};
    const int32_t want = type == OBJ3D_TYPE_V ? 4 : 3;
    const int32_t least = type == OBJ3D_TYPE_VT ? 1 : 3;
    if (ReadFloats(text, end, start, v, want) < least) return Fail(ReadResult::Unreadable);
    const uint64_t size =
        type == OBJ3D_TYPE_V ? sizeof(_OBJ3D_ELEMENT_VERTEX) : sizeof(_OBJ3D_ELEMENT_VECTOR);
    _OBJ3D_ELEMENT* e = NewElement(type, size);
    if (e == nullptr) return Fail(ReadResult::OutOfMemory);
    std::memcpy(reinterpret_cast<char*>(e) + sizeof(_OBJ3D_ELEMENT), v,
                static_cast<size_t>(size) - sizeof(_OBJ3D_ELEMENT));
    return {e, ReadResult::Element};
}

template <class C>
Made MakeElement(const C* text, const _OBJ3D_STATEMENT& s,
                 std::vector<_OBJ3D_FACE_VERTEX>& polygonBuf) {
    switch (s.Type) {
    case OBJ3D_TYPE_V:
    case OBJ3D_TYPE_VT:
    case OBJ3D_TYPE_VN: return MakeFloats(text, s.ArgEnd, s.ArgStart, s.Type);
    case OBJ3D_TYPE_F: return MakePolygon(text, s.ArgEnd, s.ArgStart, polygonBuf);
    case OBJ3D_TYPE_G: return MakeGroup(text, s.ArgEnd, s.ArgStart);
    case OBJ3D_TYPE_S: return MakeSmooth(text, s.ArgEnd, s.ArgStart);
    default: return Fail(ReadResult::Unreadable);
    }
}

void ReleaseElements(std::vector<_OBJ3D_ELEMENT*>& elements) {
    for (_OBJ3D_ELEMENT* e : elements) ZK_MFree(e);
    elements.clear();
}

template <class C>
_OBJ3D_BFIM_FILE* CreateFile(const C* text, int64_t length, _OBJ3D_BFIM_FILE** out) {
    if (out != nullptr) *out = nullptr;
    if (text == nullptr) return nullptr;
    const int64_t end = length > 0 ? length : TextLength(text);
    std::vector<_OBJ3D_ELEMENT*> elements;
    try {
        std::vector<_OBJ3D_FACE_VERTEX> polygonBuf;
        _OBJ3D_STATEMENT s;
        for (int64_t pos = ReadNewElementLine(text, end, 0, &s); pos >= 0;
             pos = ReadNewElementLine(text, end, pos, &s)) {
            if (elements.size() >= static_cast<size_t>(INT32_MAX)) {
                ReleaseElements(elements); // more statements than a count can name
                return nullptr;
            }
            const Made made = MakeElement(text, s, polygonBuf);
            if (made.result == ReadResult::OutOfMemory) {
                ReleaseElements(elements);
                return nullptr;
            }
            elements.push_back(made.element);
        }
    } catch (const std::bad_alloc&) {
        ReleaseElements(elements);
        return nullptr;
    }
    if (elements.empty()) return nullptr;
    auto* file = static_cast<_OBJ3D_BFIM_FILE*>(ZK_MAlloc(sizeof(_OBJ3D_BFIM_FILE)));
    auto** table =
        static_cast<_OBJ3D_ELEMENT**>(ZK_MAlloc(elements.size() * sizeof(_OBJ3D_ELEMENT*)));
    if (file == nullptr || table == nullptr) {
        ZK_MFree(file);
        ZK_MFree(table);
        ReleaseElements(elements);
        return nullptr;
    }
    std::memcpy(table, elements.data(), elements.size() * sizeof(_OBJ3D_ELEMENT*));
    file->NumElements = static_cast<int32_t>(elements.size());
    file->Elements = table;
    if (out != nullptr) *out = file;
    return file;
}

// The public element readers: null for unreadable arguments and for
// exhausted memory alike.
_OBJ3D_ELEMENT* Public(const Made& made) {
    return made.element;
}

template <class F>
_OBJ3D_ELEMENT* Guarded(F make) {
    try {
        return Public(make());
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
    for (int32_t i = 0; i < file->NumElements; ++i) ZK_MFree(file->Elements[i]);
    ZK_MFree(file->Elements);
    ZK_MFree(file);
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
    return Guarded([&] {
        std::vector<_OBJ3D_FACE_VERTEX> buf;
        return MakePolygon(text, EndOf(text, end), start, buf);
    });
}
_OBJ3D_ELEMENT* OBJ3D_Read_Line_PolygonW(const char16_t* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return Guarded([&] {
        std::vector<_OBJ3D_FACE_VERTEX> buf;
        return MakePolygon(text, EndOf(text, end), start, buf);
    });
}

_OBJ3D_ELEMENT* OBJ3D_Read_Line_GroupNameA(const char* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return Guarded([&] { return MakeGroup(text, EndOf(text, end), start); });
}
_OBJ3D_ELEMENT* OBJ3D_Read_Line_GroupNameW(const char16_t* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return Guarded([&] { return MakeGroup(text, EndOf(text, end), start); });
}

_OBJ3D_ELEMENT* OBJ3D_Read_Line_SmoothA(const char* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return Guarded([&] { return MakeSmooth(text, EndOf(text, end), start); });
}
_OBJ3D_ELEMENT* OBJ3D_Read_Line_SmoothW(const char16_t* text, int64_t end, int64_t start) {
    if (text == nullptr || start < 0) return nullptr;
    return Guarded([&] { return MakeSmooth(text, EndOf(text, end), start); });
}

_OBJ3D_ELEMENT* OBJ3D_Read_Line_CreateA(const char* text, const _OBJ3D_STATEMENT* statement) {
    if (text == nullptr || statement == nullptr || statement->ArgStart < 0) return nullptr;
    return Guarded([&] {
        std::vector<_OBJ3D_FACE_VERTEX> buf;
        return MakeElement(text, *statement, buf);
    });
}
_OBJ3D_ELEMENT* OBJ3D_Read_Line_CreateW(const char16_t* text, const _OBJ3D_STATEMENT* statement) {
    if (text == nullptr || statement == nullptr || statement->ArgStart < 0) return nullptr;
    return Guarded([&] {
        std::vector<_OBJ3D_FACE_VERTEX> buf;
        return MakeElement(text, *statement, buf);
    });
}

} // extern "C"
