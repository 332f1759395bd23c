/* The OBJ reader's first stage: Wavefront OBJ text to a parsed file, a list
 * of typed element records in statement order.
 *
 * Statements recognised (keywords case-insensitive, everything else skipped):
 * v (three or four numbers), vt (one to three), vn (three), f (vertex
 * references v, v/vt, v//vn or v/vt/vn), g (a name), s (an integer or off).
 * A "#" starts a comment that runs to the line end; CR, LF and zero units end
 * a statement. Blanks (spaces and tabs) separate values. Numbers and separators are plain ASCII and
 * never depend on the C locale. Every scan stays inside the given text length.
 *
 * A forms take 8-bit text, W forms UTF-16 text (char16_t units); text
 * indices and lengths are in units. Reentrant: any thread may call. */
#ifndef TORVANE_IO_OBJ_PARSE_H
#define TORVANE_IO_OBJ_PARSE_H

#include <stdint.h>
#include <uchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Element types. */
#define OBJ3D_TYPE_NONE 0
#define OBJ3D_TYPE_V 1
#define OBJ3D_TYPE_VT 2
#define OBJ3D_TYPE_VN 3
#define OBJ3D_TYPE_F 4
#define OBJ3D_TYPE_G 5
#define OBJ3D_TYPE_S 6

/* Vertex forms of a face vertex; a polygon's mask is the AND of its
 * vertices' forms. */
#define OBJ3D_FORM_V 1
#define OBJ3D_FORM_V_VT 3
#define OBJ3D_FORM_V_VN 5
#define OBJ3D_FORM_V_VT_VN 7

/* Element records, packed to 4 bytes: Size is the record's total size in
 * bytes, Type its element type, the payload follows. */
#pragma pack(push, 4)
typedef struct _OBJ3D_ELEMENT {
    uint64_t Size;
    uint32_t Type;
} _OBJ3D_ELEMENT;

/* v: x, y, z, w (w = 1 when absent). Size 28. */
typedef struct _OBJ3D_ELEMENT_VERTEX {
    _OBJ3D_ELEMENT Head;
    float x, y, z, w;
} _OBJ3D_ELEMENT_VERTEX;

/* vt: u, v, w (absent components 0); vn: x, y, z. Size 24. */
typedef struct _OBJ3D_ELEMENT_VECTOR {
    _OBJ3D_ELEMENT Head;
    float x, y, z;
} _OBJ3D_ELEMENT_VECTOR;

/* One face vertex: indices as written in the file, 0 where absent. */
typedef struct _OBJ3D_FACE_VERTEX {
    int32_t v, vt, vn;
} _OBJ3D_FACE_VERTEX;

/* f: the polygon's vertex-form mask and its Count vertices. Size 20 + 12 * Count. */
typedef struct _OBJ3D_ELEMENT_POLYGON {
    _OBJ3D_ELEMENT Head;
    uint32_t Mask;
    int32_t Count;
    _OBJ3D_FACE_VERTEX Verts[];
} _OBJ3D_ELEMENT_POLYGON;

/* g: the rest of the statement without leading blanks, zero-terminated
 * (UTF-8 for UTF-16 text). Size 13 + name length in bytes. */
typedef struct _OBJ3D_ELEMENT_GROUP {
    _OBJ3D_ELEMENT Head;
    char Name[];
} _OBJ3D_ELEMENT_GROUP;

/* s: the smoothing group; off is 0. Size 16. */
typedef struct _OBJ3D_ELEMENT_SMOOTH {
    _OBJ3D_ELEMENT Head;
    int32_t Group;
} _OBJ3D_ELEMENT_SMOOTH;
#pragma pack(pop)

/* A parsed file: NumElements entries in statement order. An entry is null
 * when its statement was recognised but its arguments could not be read.
 * The records belong to the file and go with OBJ3D_BFIM_ReleaseFile. */
typedef struct _OBJ3D_BFIM_FILE {
    int32_t NumElements;
    _OBJ3D_ELEMENT** Elements;
} _OBJ3D_BFIM_FILE;

/* A recognised statement: its type and its arguments [ArgStart, ArgEnd). */
typedef struct _OBJ3D_STATEMENT {
    int64_t ArgStart;
    int64_t ArgEnd;
    int32_t Type;
    int32_t Reserved;
} _OBJ3D_STATEMENT;

/* Parses length units of text (length <= 0: up to the terminating zero) and
 * returns the parsed file, also stored in *out when out is not null. Null
 * when no statement was recognised, text is null or memory ran out. */
_OBJ3D_BFIM_FILE* OBJ3D_BFIM_CreateFileFromStrA(const char* text, int64_t length,
                                                _OBJ3D_BFIM_FILE** out);
_OBJ3D_BFIM_FILE* OBJ3D_BFIM_CreateFileFromStrW(const char16_t* text, int64_t length,
                                                _OBJ3D_BFIM_FILE** out);
/* Frees every element, the table and a file made by
 * OBJ3D_BFIM_CreateFileFromStrA/W; null is allowed. */
void OBJ3D_BFIM_ReleaseFile(_OBJ3D_BFIM_FILE* file);
/* Frees one element record made by an OBJ3D_Read_Line function (not one of
 * a parsed file); null is allowed. */
void OBJ3D_BFIM_ReleaseElement(_OBJ3D_ELEMENT* element);

/* ---- Lower-level readers. Each reads inside [0, end) of the text (end <= 0:
 * up to its terminating zero). ---- */

/* From start, skips line ends and comments to the next statement that has a
 * keyword: returns the keyword's index and stores its length and the
 * statement's end (the first "#", CR, LF, zero unit or end); -1 when none. */
int64_t OBJ3D_FindIndexOfFirstNameA(const char* text, int64_t end, int64_t start,
                                    int64_t* nameLength, int64_t* statementEnd);
int64_t OBJ3D_FindIndexOfFirstNameW(const char16_t* text, int64_t end, int64_t start,
                                    int64_t* nameLength, int64_t* statementEnd);
/* The element type of a keyword of length units (OBJ3D_TYPE_NONE when not
 * recognised). */
int32_t OBJ3D_GetNameTypeA(const char* name, int64_t length);
int32_t OBJ3D_GetNameTypeW(const char16_t* name, int64_t length);
/* The next recognised statement from start into *out; returns where the scan
 * goes on, or -1 when no recognised statement is left. */
int64_t OBJ3D_ReadNewElementLineA(const char* text, int64_t end, int64_t start,
                                  _OBJ3D_STATEMENT* out);
int64_t OBJ3D_ReadNewElementLineW(const char16_t* text, int64_t end, int64_t start,
                                  _OBJ3D_STATEMENT* out);

/* One number at start (after blanks): digits, one ".", signs and one
 * exponent. Its magnitude is limited to [1e-32, 1e32] (zero reads as 1e-32;
 * what would be infinite or not a number reads as 1e32). Returns the index
 * where the number stopped, or -1 when there is none (*value unchanged). */
int64_t OBJ3D_ReadFloatNumberA(const char* text, int64_t end, int64_t start, float* value);
int64_t OBJ3D_ReadFloatNumberW(const char16_t* text, int64_t end, int64_t start, float* value);
/* One integer at start: blanks, an optional sign, at least one digit. Values
 * beyond the signed 32-bit range saturate. Returns the index after the
 * digits, or -1 when there are none (*value unchanged). */
int64_t OBJ3D_ReadLongNumberA(const char* text, int64_t end, int64_t start, int32_t* value);
int64_t OBJ3D_ReadLongNumberW(const char16_t* text, int64_t end, int64_t start, int32_t* value);
/* Reads up to maxCount numbers one after another from start into values;
 * returns how many were read. */
int32_t OBJ3D_Read_Line_FloatsA(const char* text, int64_t end, int64_t start, float* values,
                                int32_t maxCount);
int32_t OBJ3D_Read_Line_FloatsW(const char16_t* text, int64_t end, int64_t start, float* values,
                                int32_t maxCount);
/* One face vertex token in [start, end): stores its indices (0 where absent)
 * and its form; returns the index where it stopped, or -1 when it is
 * unreadable. */
int64_t OBJ3D_Read_Line_Polygon_IndicesA(const char* text, int64_t end, int64_t start,
                                         _OBJ3D_FACE_VERTEX* vertex, uint32_t* form);
int64_t OBJ3D_Read_Line_Polygon_IndicesW(const char16_t* text, int64_t end, int64_t start,
                                         _OBJ3D_FACE_VERTEX* vertex, uint32_t* form);

/* Element readers on the arguments [start, end) of one statement. Each
 * returns a new element record (free it with OBJ3D_BFIM_ReleaseElement), or
 * null when the arguments are unreadable or memory ran out. */
_OBJ3D_ELEMENT* OBJ3D_Read_Line_PolygonA(const char* text, int64_t end, int64_t start);
_OBJ3D_ELEMENT* OBJ3D_Read_Line_PolygonW(const char16_t* text, int64_t end, int64_t start);
_OBJ3D_ELEMENT* OBJ3D_Read_Line_GroupNameA(const char* text, int64_t end, int64_t start);
_OBJ3D_ELEMENT* OBJ3D_Read_Line_GroupNameW(const char16_t* text, int64_t end, int64_t start);
_OBJ3D_ELEMENT* OBJ3D_Read_Line_SmoothA(const char* text, int64_t end, int64_t start);
_OBJ3D_ELEMENT* OBJ3D_Read_Line_SmoothW(const char16_t* text, int64_t end, int64_t start);
/* One element of the statement's type from its arguments. */
_OBJ3D_ELEMENT* OBJ3D_Read_Line_CreateA(const char* text, const _OBJ3D_STATEMENT* statement);
_OBJ3D_ELEMENT* OBJ3D_Read_Line_CreateW(const char16_t* text, const _OBJ3D_STATEMENT* statement);

#ifdef __cplusplus
}
#endif

#endif
