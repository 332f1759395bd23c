// The OBJ grammar as templates over the code unit (char for 8-bit text,
// char16_t for UTF-16 text): the statement scan, numbers, integers and face
// vertex tokens. The parsed-file reader (obj_parse.cpp) and the direct text
// to mesh reader (obj_read_text.cpp) both read with these, so they accept
// exactly the same statements.
//
// Every function reads inside [start, end) of the text and never past end.
// Spaces and tabs both separate values.
#ifndef TORVANE_IO_OBJ_SCAN_INTERNAL_H
#define TORVANE_IO_OBJ_SCAN_INTERNAL_H

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "io/obj_parse.h"
#include "io/text_scan_internal.h"

namespace torvane::io {

// A blank separates values: the space and the tab (exporters write both).
inline bool IsBlankUnit(uint32_t u) {
    return u == ' ' || u == '\t';
}

template <class C>
inline int64_t SkipBlanks(const C* text, int64_t end, int64_t pos) {
    while (pos < end && IsBlankUnit(Unit(text[pos]))) ++pos;
    return pos;
}

// ---- Numbers. ----

// Powers of ten as the nearest doubles, 10^kPow10Min ... 10^kPow10Max; below
// that range 10^k rounds to 0 in double precision.
constexpr int kPow10Min = -323;
constexpr int kPow10Max = 50; // decimal exponents are limited to at most 50

struct TPow10Table {
    std::array<double, kPow10Max - kPow10Min + 1> Value;
    TPow10Table() {
        for (int k = kPow10Min; k <= kPow10Max; ++k) {
            char buf[16];
            buf[0] = '1';
            buf[1] = 'e';
            const auto res = std::to_chars(buf + 2, buf + sizeof(buf), k);
            double v = 0;
            std::from_chars(buf, res.ptr, v); // correctly rounded, locale-free
            Value[static_cast<size_t>(k - kPow10Min)] = v;
        }
    }
};

inline double Pow10(int64_t k) {
    static const TPow10Table table; // built on first use, safe from any thread
    if (k < kPow10Min) return 0.0;
    return table.Value[static_cast<size_t>(k - kPow10Min)];
}

// The largest integer mantissa that can take another digit without leaving
// the exactly representable integers of a double (2^53).
constexpr uint64_t kExactMantissaLimit = (9007199254740992ull - 9) / 10;

// The parts of one number as it is scanned. The mantissa accumulates digit
// by digit in double precision; while the value stays below 2^53 every step
// is exact, so an integer holds it until then, with the same result.
struct TNumberParts {
    uint64_t MantissaInt = 0;
    double Mantissa = 0;
    bool MantissaIsDouble = false;
    bool Negative = false, ExpNegative = false;
    int64_t FractionDigits = 0;
    int32_t Exponent = 0;

    void MantissaDigit(uint32_t d) {
        if (MantissaIsDouble) {
            Mantissa = Mantissa * 10.0 + d;
        } else if (MantissaInt <= kExactMantissaLimit) {
            MantissaInt = MantissaInt * 10 + d;
        } else {
            Mantissa = static_cast<double>(MantissaInt) * 10.0 + d;
            MantissaIsDouble = true;
        }
    }
    void ExponentDigit(uint32_t d) {
        Exponent = Exponent > (INT32_MAX - static_cast<int32_t>(d)) / 10
                       ? INT32_MAX
                       : Exponent * 10 + static_cast<int32_t>(d);
    }
    // value = mantissa * 10^exponent, the decimal exponent limited to at most
    // 50 and the magnitude to [1e-32, 1e32].
    float Value() const {
        const double m = MantissaIsDouble ? Mantissa : static_cast<double>(MantissaInt);
        int64_t k = (ExpNegative ? -int64_t{Exponent} : int64_t{Exponent}) - FractionDigits;
        if (k > kPow10Max) k = kPow10Max;
        double magnitude = m * Pow10(k);
        // A mantissa that overflowed to infinity times 0 is not a number: it
        // reads as the largest magnitude, like every other too-large value.
        if (!(magnitude <= 1e32)) magnitude = 1e32;
        if (magnitude < 1e-32) magnitude = 1e-32;
        return static_cast<float>(Negative ? -magnitude : magnitude);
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
int64_t ScanNumber(const C* text, int64_t end, int64_t first, TNumberParts& n) {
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
                if (inFraction) ++n.FractionDigits;
            }
        } else if (u == '.') {
            if (!inExponent) inFraction = true;
        } else if (u == '+' || u == '-') {
            if (pos == first)
                n.Negative = u == '-';
            else if (pos == expLetter + 1)
                n.ExpNegative = u == '-';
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
int64_t ScanPlainNumber(const C* text, int64_t end, int64_t first, TNumberParts& n) {
    int64_t pos = first;
    if (pos < end && (text[pos] == C('-') || text[pos] == C('+')))
        n.Negative = text[pos++] == C('-');
    while (pos < end && IsDigitUnit(Unit(text[pos]))) n.MantissaDigit(Unit(text[pos++]) - '0');
    if (pos < end && text[pos] == C('.')) {
        ++pos;
        for (; pos < end && IsDigitUnit(Unit(text[pos])); ++pos) {
            n.MantissaDigit(Unit(text[pos]) - '0');
            ++n.FractionDigits;
        }
    }
    if (pos < end && (text[pos] == C('e') || text[pos] == C('E'))) {
        ++pos;
        if (pos < end && (text[pos] == C('-') || text[pos] == C('+')))
            n.ExpNegative = text[pos++] == C('-');
        while (pos < end && IsDigitUnit(Unit(text[pos]))) n.ExponentDigit(Unit(text[pos++]) - '0');
    }
    if (pos < end && IsNumberUnit(Unit(text[pos]))) return -1;
    return pos;
}

// Reads one number after blanks; returns the stop index, or -1 when no
// number character follows.
template <class C>
int64_t ReadFloat(const C* text, int64_t end, int64_t start, float* value) {
    const int64_t first = SkipBlanks(text, end, start);
    TNumberParts n;
    int64_t pos = ScanPlainNumber(text, end, first, n);
    if (pos < 0) {
        n = TNumberParts();
        pos = ScanNumber(text, end, first, n);
    }
    if (pos == first) return -1;
    *value = n.Value();
    return pos;
}

// Reads an integer: blanks, an optional sign, at least one digit. The
// magnitude saturates, so a long run of digits cannot overflow.
template <class C>
int64_t ReadLong(const C* text, int64_t end, int64_t start, int32_t* value,
                 bool skipBlanks = true) {
    int64_t pos = skipBlanks ? SkipBlanks(text, end, start) : start;
    bool negative = false;
    if (pos < end && (text[pos] == C('+') || text[pos] == C('-'))) {
        negative = text[pos] == C('-');
        ++pos;
    }
    const int64_t digits = pos;
    // Up to 18 digits cannot overflow 64 bits; from then on the magnitude
    // saturates at 2^31 digit by digit, which gives min(value, 2^31) as a
    // check after every digit would.
    constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    const int64_t exactEnd = end - pos > 18 ? pos + 18 : end;
    for (; pos < exactEnd; ++pos) {
        const uint32_t u = Unit(text[pos]);
        if (!IsDigitUnit(u)) break;
        magnitude = magnitude * 10 + (u - '0');
    }
    if (pos == digits) return -1;
    if (pos == exactEnd && pos < end && IsDigitUnit(Unit(text[pos]))) {
        if (magnitude > kLimit) magnitude = kLimit;
        for (; pos < end && IsDigitUnit(Unit(text[pos])); ++pos) {
            magnitude = magnitude * 10 + (Unit(text[pos]) - '0');
            if (magnitude > kLimit) magnitude = kLimit;
        }
    }
    if (magnitude > kLimit) magnitude = kLimit;
    if (negative)
        *value = static_cast<int32_t>(-magnitude);
    else
        *value = static_cast<int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
    return pos;
}

// Reads up to maxCount numbers one after another; returns how many were read.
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

// How many numbers ReadFloats would read (at most maxCount), without their
// values: a number is there when a number character follows the blanks, and
// it runs to the first character that is not one.
template <class C>
int32_t CountFloats(const C* text, int64_t end, int64_t start, int32_t maxCount) {
    int32_t n = 0;
    int64_t pos = start;
    while (n < maxCount) {
        pos = SkipBlanks(text, end, pos);
        if (pos >= end || !IsNumberUnit(Unit(text[pos]))) break;
        while (pos < end && IsNumberUnit(Unit(text[pos]))) ++pos;
        ++n;
    }
    return n;
}

// The numbers a v, vt or vn statement carries at most, and needs at least
// for an element: v three or four (w = 1 when absent), vt one to three
// (absent components 0), vn three.
inline int32_t MostFloatsOf(int32_t type) {
    return type == OBJ3D_TYPE_V ? 4 : 3;
}
inline int32_t LeastFloatsOf(int32_t type) {
    return type == OBJ3D_TYPE_VT ? 1 : 3;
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

// The next recognised statement from start into *out; returns where the scan
// goes on (the statement's end), or -1 when none is left. Every line break
// unit resets the scan: the statements after one do not depend on the text
// before it, which is what lets a text be read in pieces cut after line
// breaks.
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

// ---- Faces. ----

// Reads v, v/vt, v//vn or v/vt/vn; each index after optional blanks (when
// skipBlanks) and an optional sign, with at least one digit.
template <class C>
int64_t ReadPolygonIndices(const C* text, int64_t end, int64_t start, _OBJ3D_FACE_VERTEX* vertex,
                           uint32_t* form, bool skipBlanks = true) {
    _OBJ3D_FACE_VERTEX fv = {0, 0, 0};
    int64_t pos = ReadLong(text, end, start, &fv.v, skipBlanks);
    if (pos < 0) return -1;
    uint32_t f = OBJ3D_FORM_V;
    if (pos < end && text[pos] == C('/')) {
        ++pos;
        if (pos < end && text[pos] == C('/')) {
            pos = ReadLong(text, end, pos + 1, &fv.vn, skipBlanks);
            if (pos < 0) return -1;
            f = OBJ3D_FORM_V_VN;
        } else {
            pos = ReadLong(text, end, pos, &fv.vt, skipBlanks);
            if (pos < 0) return -1;
            f = OBJ3D_FORM_V_VT;
            if (pos < end && text[pos] == C('/')) {
                pos = ReadLong(text, end, pos + 1, &fv.vn, skipBlanks);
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

// Calls onVertex(vertex, form) for each vertex of a face statement's
// arguments [start, end), in order: tokens split at blanks, up to the first
// unreadable token (the vertices before it are kept) and at most
// kMaxPolygonVerts. Returns the number of vertices.
template <class C, class OnVertex>
int32_t ForEachFaceVertex(const C* text, int64_t end, int64_t start, OnVertex&& onVertex) {
    int32_t count = 0;
    int64_t pos = start;
    while (count < kMaxPolygonVerts) {
        pos = SkipBlanks(text, end, pos);
        if (pos >= end) break;
        // A token holds no blank, so reading it without skipping blanks
        // cannot leave it: a blank where an index should be fails the token
        // just as the token's end would.
        _OBJ3D_FACE_VERTEX fv;
        uint32_t form;
        pos = ReadPolygonIndices(text, end, pos, &fv, &form, false);
        if (pos < 0) break;
        ++count;
        onVertex(fv, form);
        if (pos < end && !IsBlankUnit(Unit(text[pos]))) // the rest of the token is ignored
            pos = FindFirstOrEnd(text, end, pos, IsBlankUnit);
    }
    return count;
}

} // namespace torvane::io

#endif
