/*
 * Checks the OBJ reader from single numbers and keywords up to whole parsed files, mostly with
 * small texts whose exact results are written out beside them. Most tests parse a text into an
 * owning holder, assert the element count, and then look at single records through helpers that
 * copy the packed payload into comparable values. That order matters, because the element access
 * itself checks neither for a missing file nor for the range. Number reading is also compared with
 * a second, plainer calculation on random input. UTF-16 input is compared byte by byte with the
 * 8-bit result.
 */
#include "io/obj_parse.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace torvane::io::test {

namespace {

// The whole text parsed; released at scope end.
struct Parsed {
    // Owned by this object and null when the text held no recognised statement. A copy of the
    // object would release the same file twice, so each one stays a single local.
    _OBJ3D_BFIM_FILE* File;
    // A negative length stands for the whole string, so zero bytes inside it reach the parser as
    // line ends. A length of 0 is passed on and means up to the terminating zero, which c_str()
    // supplies even for an empty string.
    explicit Parsed(const std::string& text, int64_t length = -1)
        : File(OBJ3D_BFIM_CreateFileFromStrA(text.c_str(),
                                             length < 0 ? int64_t(text.size()) : length, nullptr)) {
    }
    ~Parsed() { OBJ3D_BFIM_ReleaseFile(File); }
    // A missing file counts as 0 elements, so an ASSERT_EQ on the count ends the test before At
    // could dereference null.
    int32_t Count() const { return File ? File->NumElements : 0; }
    // Needs a file and an index below Count(). The result may still be null, for a statement whose
    // arguments were unreadable.
    const _OBJ3D_ELEMENT* At(int i) const { return File->Elements[i]; }
};

// A null entry gives 0, which is OBJ3D_TYPE_NONE, so an unreadable element fails the type
// comparison instead of crashing the test.
uint32_t TypeOf(const _OBJ3D_ELEMENT* e) {
    return e ? e->Type : 0;
}
// Derives the number of floats from the record's own Size, so a wrong Size shows up as a wrong
// vector length. The packed head takes 12 bytes: a v record gives (28 - 12) / 4 = 4 floats, a vt
// or vn record (24 - 12) / 4 = 3. The element must not be null.
std::vector<float> FloatsOf(const _OBJ3D_ELEMENT* e) {
    const size_t n = (e->Size - sizeof(_OBJ3D_ELEMENT)) / sizeof(float);
    std::vector<float> v(n);
    std::memcpy(v.data(), reinterpret_cast<const char*>(e) + sizeof(_OBJ3D_ELEMENT),
                n * sizeof(float));
    return v;
}
// A copy of a polygon record that can be compared with ==; each array holds v, vt, vn in that
// order.
struct PolygonView {
    uint32_t mask;
    std::vector<std::array<int32_t, 3>> verts;
};
PolygonView PolygonOf(const _OBJ3D_ELEMENT* e) {
    const auto* p = reinterpret_cast<const _OBJ3D_ELEMENT_POLYGON*>(e);
    PolygonView v{p->Mask, {}};
    for (int32_t i = 0; i < p->Count; ++i)
        v.verts.push_back({p->Verts[i].v, p->Verts[i].vt, p->Verts[i].vn});
    // Three vertices give 20 + 36 = 56 bytes. The check is not fatal, so the view is returned even
    // when the size is wrong.
    EXPECT_EQ(e->Size, 20u + 12u * p->Count);
    return v;
}

// The start value is one that no case expects from a successful read, so getting it back shows
// that the reader left the output alone. An empty string passes end = 0, which makes the reader
// rely on the zero that std::string keeps after its data.
float ReadFloat(const std::string& s, int64_t* stop = nullptr) {
    float v = -12345.0f;
    const int64_t r = OBJ3D_ReadFloatNumberA(s.data(), int64_t(s.size()), 0, &v);
    if (stop) *stop = r;
    return v;
}

// Turns each char into one UTF-16 unit, which is a correct conversion for ASCII text only.
std::u16string Widen(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

} // namespace

TEST(ObjNumbers, ReadsByTheReadersOwnRules) {
    // 400 nines lie far above the largest double, about 1.8e308, so summing the digits reaches
    // infinity.
    const std::string many9(400, '9');
    // stop is the index where reading ended. The values follow from collecting all digits first
    // and scaling once: "2.5e-1" is 25 with one fraction digit and exponent -1, so 25 * 10^-2 =
    // 0.25. In "1.2.3" both digits after the first point count as fraction, giving 123 * 10^-2. In
    // "1e2e1" the exponent digits run on to 21. The long fraction has 401 fraction digits against
    // exponent 399, which leaves 10^-2.
    struct Case {
        std::string text;
        float want;
        int64_t stop;
    } cases[] = {
        {"1.5", 1.5f, 3},
        {"  7 ", 7.0f, 3},
        {"+3", 3.0f, 2},
        {"-0", -1e-32f, 2}, // zero keeps its sign and reads as the smallest magnitude
        {"0", 1e-32f, 1},
        {"0.000", 1e-32f, 5},
        {"1e2", 100.0f, 3},
        {"2.5e-1", 0.25f, 6},
        {"-2.5E+1", -25.0f, 7},
        {"\t 1\t", 1.0f, 3}, // tabs are blanks, like spaces
        {"0.020283", 0.020283f, 8},
        {"1.2.3", 1.23f, 5},            // a second "." is skipped
        {"1-2", 12.0f, 3},              // a sign that is neither first nor after "e" is skipped
        {"1e2e1", 1e21f, 5},            // later exponent letters are skipped
        {"12abc", 12.0f, 2},            // stops at the first other character
        {"-", -1e-32f, 1},              // a lone sign is a number without digits
        {"1e40", 1e32f, 4},             // limited to 1e32
        {"-1e40", -1e32f, 5},           //
        {"1e-40", 1e-32f, 5},           // limited to 1e-32
        {"5e60", 1e32f, 4},             // the decimal exponent is limited to 50
        {"1e-99999999999", 1e-32f, 14}, // the exponent saturates instead of wrapping
        {"1e99999999999", 1e32f, 13},
        {many9, 1e32f, 400},                                  // the mantissa overflows to infinity
        {"1" + std::string(400, '0') + "e-400", 1e32f, 406},  // infinity * 0: not a number
        {"0." + std::string(400, '0') + "1e399", 0.01f, 407}, // fraction digits count down
    };
    // The comparison is exact, not within a tolerance, so a change in how the reader rounds shows
    // up here.
    for (const Case& c : cases) {
        int64_t stop = 0;
        EXPECT_EQ(ReadFloat(c.text, &stop), c.want) << c.text;
        EXPECT_EQ(stop, c.stop) << c.text;
    }
    // Without a digit, point or sign after the blanks there is no number: the result is -1 and the
    // value keeps what it held before.
    for (const char* none : {"", "   ", "x1", ",5", " \t,1"}) {
        int64_t stop = 0;
        EXPECT_EQ(ReadFloat(none, &stop), -12345.0f) << none;
        EXPECT_EQ(stop, -1) << none;
    }
}

// The algorithm stated plainly: every digit in double precision, then one
// multiplication by the nearest double to the power of ten.
float Reference(const std::string& digits, int fractionDigits, int exponent) {
    double m = 0;
    for (char c : digits) m = m * 10.0 + (c - '0');
    // Each fraction digit lowers the power by one: digits "1234" with 2 fraction digits and
    // exponent 3 give k = 1, so 1234 * 10 = 12340.
    const int k = exponent - fractionDigits;
    const std::string p = "1e" + std::to_string(k);
    double pow10 = 0;
    // from_chars yields the double nearest to the power of ten and ignores the locale. Building
    // the power by repeated multiplication could differ in the last bit and break the exact
    // comparison.
    std::from_chars(p.data(), p.data() + p.size(), pow10);
    double v = m * (k > 50 ? 1e50 : pow10);
    // The limits apply in double precision before narrowing to float. Digits that are all zero
    // therefore give 1e-32, as in the reader.
    v = v > 1e32 ? 1e32 : v < 1e-32 ? 1e-32 : v;
    return float(v);
}

TEST(ObjNumbers, MatchesThePlainAlgorithmOnRandomNumbers) {
    // A fixed seed with plain remainders gives the same numbers on every platform; the standard
    // distributions may differ between libraries.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // Up to 24 digits goes beyond the roughly 16 that a double holds exactly, so the rounding
        // of each digit step is compared too.
        const int n = 1 + int(rng() % 24);
        std::string digits;
        for (int k = 0; k < n; ++k) digits += char('0' + rng() % 10);
        // Ranges from 0 to n, so the point can also stand after the last digit or before the first
        // one.
        const int frac = int(rng() % (n + 1));
        const int exponent = int(rng() % 41) - 20;
        std::string text = digits;
        // Counts from the end: "1234" with frac 2 becomes "12.34".
        text.insert(text.size() - frac, ".");
        text += "e" + std::to_string(exponent);
        ASSERT_EQ(ReadFloat(text), Reference(digits, frac, exponent)) << text;
    }
}

TEST(ObjNumbers, LongNumbersSaturate) {
    // The stop index matters to face tokens, where reading goes on at the "/" after the digits: "
    // -7/" stops at 4. The smallest value is written as -2147483647 - 1 because 2147483648 does
    // not fit in an int.
    struct Case {
        const char* text;
        int32_t want;
        int64_t stop;
    } cases[] = {
        {"42", 42, 2},
        {"  -7/", -7, 4},
        {"+2147483647", 2147483647, 11},
        {"2147483648", 2147483647, 10},
        {"-2147483648", -2147483647 - 1, 11},
        {"99999999999999999999999", 2147483647, 23},
        {"-99999999999999999999999", -2147483647 - 1, 24},
        {"000000000000000000012", 12, 21}, // leading zeros do not saturate
        {"0000000000000000002147483648", 2147483647, 28},
        {"999999999999999999", 2147483647, 18},
    };
    for (const Case& c : cases) {
        int32_t v = 0;
        // End 0 lets the reader run up to the literal's terminating zero.
        EXPECT_EQ(OBJ3D_ReadLongNumberA(c.text, 0, 0, &v), c.stop) << c.text;
        EXPECT_EQ(v, c.want) << c.text;
    }
    // "+ 1" fails because the digits must follow the sign directly. The value must then stay at 5.
    for (const char* none : {"", "-", "+ 1", "x"}) {
        int32_t v = 5;
        EXPECT_EQ(OBJ3D_ReadLongNumberA(none, int64_t(std::strlen(none)), 0, &v), -1) << none;
        EXPECT_EQ(v, 5);
    }
}

TEST(ObjScan, RecognisesKeywordsInAnyCaseAndSkipsTheRest) {
    // Each pair is a keyword and its OBJ3D_TYPE number as text. Keywords such as "vp", "vv" and
    // "v_" show that the whole word must match, not just its first letter.
    const char* types[][2] = {
        {"v", "1"},      {"V", "1"},      {"vt", "2"}, {"VT", "2"}, {"vN", "3"}, {"f", "4"},
        {"F", "4"},      {"g", "5"},      {"S", "6"},  {"o", "0"},  {"vp", "0"}, {"l", "0"},
        {"usemtl", "0"}, {"mtllib", "0"}, {"vv", "0"}, {"ff", "0"}, {"v_", "0"}};
    for (auto& t : types)
        EXPECT_EQ(OBJ3D_GetNameTypeA(t[0], int64_t(std::strlen(t[0]))), std::atoi(t[1])) << t[0];

    // Unrecognised statements leave no entry at all, not even a null one, so the six known ones
    // sit at indices 0 to 5 with types 1 to 6.
    const Parsed p("mtllib a.mtl\no obj\nusemtl m\nvp 1 2\nl 1 2\n"
                   "V 1 2 3\nVt 0.5 0.5\nvN 0 0 1\nF 1/1/1 1/1/1 1/1/1\nG grp\nS off\n");
    ASSERT_EQ(p.Count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(TypeOf(p.At(i)), uint32_t(i + 1));
}

TEST(ObjScan, CommentsAndLineEndsBoundStatements) {
    // A "#" ends the statement; CR, LF and zero bytes end lines; the last line
    // needs no line end.
    const std::string text = std::string("# v 9 9 9\n") + "v 1 2 3 # 4\r\n" + "\r\r\n\n" +
                             "v 4 5 6#7\n" + std::string(1, '\0') +
                             std::string("v 7 8 9\0 10", 11) + "\n  # only a comment\n#\nf 1 2 3";
    const Parsed p(text);
    ASSERT_EQ(p.Count(), 4);
    EXPECT_EQ(FloatsOf(p.At(0)), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(FloatsOf(p.At(1)), (std::vector<float>{4, 5, 6, 1}));
    EXPECT_EQ(FloatsOf(p.At(2)), (std::vector<float>{7, 8, 9, 1}));
    EXPECT_EQ(PolygonOf(p.At(3)).verts.size(), 3u);
}

TEST(ObjScan, CharactersBeforeTheKeywordAreSkipped) {
    // Digits, points and "@" do not begin a keyword, so the scan passes over them and finds "v"
    // and "g" further along the line.
    const Parsed p("  1.5 v 1 2 3\n\t@g name\n");
    ASSERT_EQ(p.Count(), 2);
    EXPECT_EQ(FloatsOf(p.At(0)), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_STREQ(reinterpret_cast<const _OBJ3D_ELEMENT_GROUP*>(p.At(1))->Name, "name");
}

TEST(ObjScan, NothingRecognisedGivesNoFile) {
    for (const char* text : {"", "# just a comment", "o thing\nusemtl x\n", "\n\r\n", "123"}) {
        const Parsed p(text);
        EXPECT_EQ(p.File, nullptr) << text;
    }
    EXPECT_EQ(OBJ3D_BFIM_CreateFileFromStrA(nullptr, 0, nullptr), nullptr);
    // A non-null marker that is never dereferenced: it proves that a failed parse writes null to
    // out instead of leaving it untouched.
    _OBJ3D_BFIM_FILE* out = reinterpret_cast<_OBJ3D_BFIM_FILE*>(1);
    EXPECT_EQ(OBJ3D_BFIM_CreateFileFromStrA("o x", 0, &out), nullptr);
    EXPECT_EQ(out, nullptr);
    OBJ3D_BFIM_ReleaseFile(nullptr);
}

TEST(ObjScan, ZeroLengthMeansUpToTheTerminatingZero) {
    const char text[] = "v 1 2 3\0v 4 5 6";
    _OBJ3D_BFIM_FILE* out = nullptr;
    _OBJ3D_BFIM_FILE* f = OBJ3D_BFIM_CreateFileFromStrA(text, 0, &out);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(out, f);
    EXPECT_EQ(f->NumElements, 1);
    OBJ3D_BFIM_ReleaseFile(f);
    // With the length given, the zero byte is only a line end.
    const Parsed p(std::string(text, sizeof(text) - 1));
    EXPECT_EQ(p.Count(), 2);
}

TEST(ObjScan, ScansStopAtTheEndOfAnUnterminatedText) {
    // Each text sits in a block of exactly its own size: a scan past its end is
    // an out-of-bounds read the address sanitizer reports.
    for (const std::string text :
         {"v 1 2 3", "v 1 2 3.", "v 1 2 3e", "v 1 2 3e-", "f 1/2", "f 1//", "f 1/2/3", "g", "g   ",
          "g name", "s", "s of", "s 12", "vt", "v", "#", "\r", "f 1 -"}) {
        // Holds no terminating zero, so the given length is the only thing that can stop a scan.
        // The texts end in the middle of numbers, face tokens, names and keywords.
        std::unique_ptr<char[]> block(new char[text.size()]);
        std::memcpy(block.get(), text.data(), text.size());
        _OBJ3D_BFIM_FILE* f =
            OBJ3D_BFIM_CreateFileFromStrA(block.get(), int64_t(text.size()), nullptr);
        // The result is not examined, only released. It may be null, as for "#", which the release
        // accepts.
        OBJ3D_BFIM_ReleaseFile(f);
    }
    const Parsed p("v 1 2 3", 7);
    ASSERT_EQ(p.Count(), 1);
    ASSERT_NE(p.At(0), nullptr);
}

TEST(ObjElements, VertexTextureAndNormalArguments) {
    // Statements with unreadable arguments still take a place as null entries, so the indices
    // below are simply the statement numbers from 0.
    const Parsed p("v 1 2 3\nv 1 2 3 0.5\nv 1 2 3 4 5\nv 1 2\n"
                   "vt 0.25\nvt 0.25 0.5\nvt 0.25 0.5 0.75\nvt\n"
                   "vn 0 0 1\nvn 1 1\nv 1,5 2 3\n");
    ASSERT_EQ(p.Count(), 11);
    EXPECT_EQ(FloatsOf(p.At(0)), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(FloatsOf(p.At(1)), (std::vector<float>{1, 2, 3, 0.5f}));
    // The fifth number is ignored.
    EXPECT_EQ(FloatsOf(p.At(2)), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(p.At(3), nullptr); // fewer than three numbers
    EXPECT_EQ(FloatsOf(p.At(4)), (std::vector<float>{0.25f, 0, 0}));
    EXPECT_EQ(FloatsOf(p.At(5)), (std::vector<float>{0.25f, 0.5f, 0}));
    EXPECT_EQ(FloatsOf(p.At(6)), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(p.At(7), nullptr);
    // A written zero reads as 1e-32, while an absent vt component, as in entry 4, is a true 0.
    EXPECT_EQ(FloatsOf(p.At(8)), (std::vector<float>{1e-32f, 1e-32f, 1}));
    EXPECT_EQ(p.At(9), nullptr);
    EXPECT_EQ(p.At(10), nullptr); // a decimal comma stops the first number
    EXPECT_EQ(p.At(0)->Size, 28u);
    EXPECT_EQ(p.At(4)->Size, 24u);
    EXPECT_EQ(p.At(8)->Size, 24u);
}

TEST(ObjElements, SpecialVertexValues) {
    const Parsed p("v 0 0 0\nv -0 1e2 2.5e-1\n");
    ASSERT_EQ(p.Count(), 2);
    EXPECT_EQ(FloatsOf(p.At(0)), (std::vector<float>{1e-32f, 1e-32f, 1e-32f, 1}));
    EXPECT_EQ(FloatsOf(p.At(1)), (std::vector<float>{-1e-32f, 100, 0.25f, 1}));
}

TEST(ObjElements, FaceVertexForms) {
    // The mask keeps only what all vertices share: forms 7, 5 and 1 combine to 7 & 5 & 1 = 1,
    // although the vertices keep their own vt and vn values. An unreadable token is dropped
    // together with everything after it, while the vertices before it remain.
    struct Case {
        const char* text;
        uint32_t mask;
        std::vector<std::array<int32_t, 3>> verts;
    } cases[] = {
        {"f 1 2 3", 1, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {"f 1/4 2/5 3/6", 3, {{1, 4, 0}, {2, 5, 0}, {3, 6, 0}}},
        {"f 1//7 2//8 3//9", 5, {{1, 0, 7}, {2, 0, 8}, {3, 0, 9}}},
        {"f 1/4/7 2/5/8 3/6/9 4/1/2", 7, {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}, {4, 1, 2}}},
        {"f 1/4/7 2//8 3", 1, {{1, 4, 7}, {2, 0, 8}, {3, 0, 0}}}, // mask: AND of forms
        {"f -3 -2 -1", 1, {{-3, 0, 0}, {-2, 0, 0}, {-1, 0, 0}}},
        {"f +1/+2/-3  2", 1, {{1, 2, -3}, {2, 0, 0}}},
        {"f 1 2 x 3", 1, {{1, 0, 0}, {2, 0, 0}}}, // a bad token ends it
        {"f 1 2 3/", 1, {{1, 0, 0}, {2, 0, 0}}},  // vt needs digits
        {"f 1 2/3/ 4", 1, {{1, 0, 0}}},           // so does vn
        {"f 1 2//x 4", 1, {{1, 0, 0}}},
        {"f 1x 2y", 1, {{1, 0, 0}, {2, 0, 0}}}, // the token's rest is ignored
        {"f 99999999999 1 2", 1, {{2147483647, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
        {"f 1 2 3 # 4 5", 1, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
    };
    for (const Case& c : cases) {
        const Parsed p(c.text);
        ASSERT_EQ(p.Count(), 1) << c.text;
        ASSERT_NE(p.At(0), nullptr) << c.text;
        const PolygonView v = PolygonOf(p.At(0));
        EXPECT_EQ(v.mask, c.mask) << c.text;
        EXPECT_EQ(v.verts, c.verts) << c.text;
    }
    // When already the first token is unreadable there is no polygon, but the statement still
    // counts as one null entry.
    for (const char* none : {"f", "f   ", "f x 1 2", "f /1 2 3"}) {
        const Parsed p(none);
        ASSERT_EQ(p.Count(), 1) << none;
        EXPECT_EQ(p.At(0), nullptr) << none;
    }
}

// Exporters separate values with tabs as often as with spaces.
TEST(ObjElements, TabsAreBlanks) {
    const Parsed p("v\t1\t 2 \t3\nvt\t0.5\nf\t1/4/7\t2//8 \t3\ng\t \tname\t\ng\t\t\ns\t12\n");
    ASSERT_EQ(p.Count(), 6);
    EXPECT_EQ(FloatsOf(p.At(0)), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(FloatsOf(p.At(1)), (std::vector<float>{0.5f, 0, 0}));
    const PolygonView f = PolygonOf(p.At(2));
    EXPECT_EQ(f.verts, (std::vector<std::array<int32_t, 3>>{{1, 4, 7}, {2, 0, 8}, {3, 0, 0}}));
    // Only leading blanks are removed from a name; the trailing tab stays part of it.
    EXPECT_STREQ(reinterpret_cast<const _OBJ3D_ELEMENT_GROUP*>(p.At(3))->Name, "name\t");
    EXPECT_EQ(p.At(4), nullptr); // only blanks
    EXPECT_EQ(reinterpret_cast<const _OBJ3D_ELEMENT_SMOOTH*>(p.At(5))->Group, 12);
}

TEST(ObjElements, GroupAndSmoothingArguments) {
    const Parsed p("g   two words \ng    \ns off\ns OFF\ns 0\ns 12\ns -3\ns on\ns\ns offset\n");
    ASSERT_EQ(p.Count(), 10);
    const auto* g = reinterpret_cast<const _OBJ3D_ELEMENT_GROUP*>(p.At(0));
    EXPECT_STREQ(g->Name, "two words ");
    // The 13 bytes are the 12-byte head and the terminating zero; "two words " adds 10 with its
    // trailing blank.
    EXPECT_EQ(g->Head.Size, 13u + 10u);
    EXPECT_EQ(p.At(1), nullptr);
    // The groups expected for entries 2 to 6; both spellings of off give 0, the same as a written
    // 0.
    const int32_t want[] = {0, 0, 0, 12, -3};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(TypeOf(p.At(2 + i)), 6u) << i;
        EXPECT_EQ(p.At(2 + i)->Size, 16u);
        EXPECT_EQ(reinterpret_cast<const _OBJ3D_ELEMENT_SMOOTH*>(p.At(2 + i))->Group, want[i]);
    }
    // "on", a missing argument and "offset" are all unreadable: off counts only as a complete
    // word.
    EXPECT_EQ(p.At(7), nullptr);
    EXPECT_EQ(p.At(8), nullptr);
    EXPECT_EQ(p.At(9), nullptr);
}

TEST(ObjElements, Utf16TextParsesLikeEightBitText) {
    // Includes an unreadable "v 1" and a face with a bad token, so failures are compared as well
    // as good records.
    const std::string text = "v 1 2.5 -3e1\nvt 0.5 0.25\nvn 0 1 0\nf 1/1/1 -1/1/1 1//1 2\n"
                             "g part\ns off\n# x\nf 1 2 3 x\nv 1\n";
    const Parsed a(text);
    const std::u16string wide = Widen(text);
    _OBJ3D_BFIM_FILE* w = OBJ3D_BFIM_CreateFileFromStrW(wide.c_str(), 0, nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->NumElements, a.Count());
    for (int i = 0; i < a.Count(); ++i) {
        const _OBJ3D_ELEMENT* ea = a.At(i);
        const _OBJ3D_ELEMENT* ew = w->Elements[i];
        // Both parsers must reject the same statements; after this check, one null test covers
        // both pointers.
        ASSERT_EQ(ea == nullptr, ew == nullptr) << i;
        if (ea) {
            ASSERT_EQ(ea->Size, ew->Size) << i;
            // Comparing raw bytes works because the records are packed without padding and the
            // ASCII group name takes the same bytes in both results.
            EXPECT_EQ(std::memcmp(ea, ew, ea->Size), 0) << i;
        }
    }
    OBJ3D_BFIM_ReleaseFile(w);

    // A UTF-16 group name is stored as UTF-8.
    const std::u16string named = u"g \u06AF\u0631\u0648\u0647\n";
    w = OBJ3D_BFIM_CreateFileFromStrW(named.c_str(), 0, nullptr);
    ASSERT_NE(w, nullptr);
    // Each of the four letters takes two bytes in UTF-8. The expected literal matches only when
    // the compiler encodes narrow strings as UTF-8.
    EXPECT_STREQ(reinterpret_cast<const _OBJ3D_ELEMENT_GROUP*>(w->Elements[0])->Name,
                 "\u06AF\u0631\u0648\u0647");
    OBJ3D_BFIM_ReleaseFile(w);
}

TEST(ObjElements, LowerLevelReadersOnOneStatement) {
    const std::string text = "  # c\n\n  vt 0.5 0.75 #x\nf 3/2/1";
    int64_t nameLength = 0, statementEnd = 0;
    const int64_t name = OBJ3D_FindIndexOfFirstNameA(text.c_str(), int64_t(text.size()), 0,
                                                     &nameLength, &statementEnd);
    // The first line holds only a comment and the second is empty, so the keyword is found at
    // index 9 in the third. Its statement ends at 21, the position of the "#".
    EXPECT_EQ(name, 9);
    EXPECT_EQ(nameLength, 2);
    EXPECT_EQ(statementEnd, 21);
    _OBJ3D_STATEMENT s;
    const int64_t next = OBJ3D_ReadNewElementLineA(text.c_str(), int64_t(text.size()), 0, &s);
    // The scan goes on at the "#" itself; the next call skips that comment before it reaches the
    // face.
    EXPECT_EQ(next, 21);
    EXPECT_EQ(s.Type, OBJ3D_TYPE_VT);
    EXPECT_EQ(s.ArgStart, 11);
    EXPECT_EQ(s.ArgEnd, 21);
    float values[3] = {};
    // Two of at most three numbers are present, so the count is 2 and the third value is not
    // filled.
    EXPECT_EQ(OBJ3D_Read_Line_FloatsA(text.c_str(), s.ArgEnd, s.ArgStart, values, 3), 2);
    EXPECT_EQ(values[1], 0.75f);
    _OBJ3D_ELEMENT* e = OBJ3D_Read_Line_CreateA(text.c_str(), &s);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(FloatsOf(e), (std::vector<float>{0.5f, 0.75f, 0}));
    // This record belongs to no file, so it has to be released on its own.
    OBJ3D_BFIM_ReleaseElement(e);

    const int64_t last = OBJ3D_ReadNewElementLineA(text.c_str(), int64_t(text.size()), next, &s);
    EXPECT_EQ(last, int64_t(text.size()));
    EXPECT_EQ(s.Type, OBJ3D_TYPE_F);
    _OBJ3D_FACE_VERTEX fv;
    uint32_t form = 0;
    EXPECT_EQ(OBJ3D_Read_Line_Polygon_IndicesA(text.c_str(), s.ArgEnd, s.ArgStart, &fv, &form),
              int64_t(text.size()));
    EXPECT_EQ(form, 7u);
    EXPECT_EQ(fv.v, 3);
    EXPECT_EQ(fv.vt, 2);
    EXPECT_EQ(fv.vn, 1);
    // Starting at the end of the text gives -1, the signal that ends a loop over the statements.
    EXPECT_EQ(OBJ3D_ReadNewElementLineA(text.c_str(), int64_t(text.size()), last, &s), -1);
}

} // namespace torvane::io::test
