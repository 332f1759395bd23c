/*
 * Checks the render mesh's C calls together with the record layout behind its handles. Small
 * helpers build a mesh, read vertices, faces or IDs back into vectors and release the mesh at the
 * end of the scope, so a test can write through a setter and compare what the getters return. One
 * table of ranges drives vertex, face and face-ID access through a shared template. Further tests
 * cover map channels, the raw position view, the subdivided rectangle and joins, including totals
 * beyond 32 bits. The last test caps the address space for one inner scope and skips itself where
 * that is not possible.
 */
#include "render/zk_mesh.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/zk_handle.h"
#include "render/zk_mesh_internal.h"
#include "testing/alloc_limit.h"

// Comparisons and printing for the C value types (internal linkage: other
// test files may define their own).
static bool operator==(const _ZK_VEC3D_F32& a, const _ZK_VEC3D_F32& b) {
    // Exact comparison without tolerance, so expected values must be ones the code reaches without
    // rounding. Minus zero equals zero, and a NaN component equals nothing.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
static bool operator==(const _ZK_LFACE& a, const _ZK_LFACE& b) {
    return a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2;
}
// Defined beside the global C types rather than in the unnamed namespace below, so that gtest
// finds it through argument-dependent lookup and prints components instead of raw bytes.
static std::ostream& operator<<(std::ostream& os, const _ZK_VEC3D_F32& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
static std::ostream& operator<<(std::ostream& os, const _ZK_LFACE& f) {
    return os << "(" << f.i0 << ", " << f.i1 << ", " << f.i2 << ")";
}

namespace {

// Owns a mesh for the length of a test.
struct Mesh {
    // Null means there is nothing to release. Tests pass &m.h straight to the create calls, which
    // fill it.
    HZK_MESH__* h = nullptr;
    Mesh() = default;
    // Takes over the handle; the caller must not release it as well.
    explicit Mesh(HZK_MESH__* handle) : h(handle) {}
    // A copy would release the same mesh a second time, and the second release would fail.
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh() {
        // A failed create leaves null here, and releasing null returns ZK_MESH_E_HANDLE, which
        // would fail the expectation below.
        if (h != nullptr) {
            EXPECT_EQ(ZK_Mesh_Release(h), 0);
        }
    }
};

// Reads the whole list, since count 0 runs to the end. The sub-mesh must have vertices: for a
// disabled channel the getter reports an error and the expectation fails.
std::vector<_ZK_VEC3D_F32> Verts(HZK_MESH_VF sub) {
    std::vector<_ZK_VEC3D_F32> v(ZK_Mesh_VF_GetNumVerts(sub));
    EXPECT_EQ(ZK_Mesh_VF_GetVerts(sub, v.data(), 0, 0), 0);
    return v;
}
// The length is the owning mesh's face count, which is non-zero even for a disabled channel; the
// getter still refuses such a channel, so callers pass enabled ones.
std::vector<_ZK_LFACE> Faces(HZK_MESH_VF sub) {
    std::vector<_ZK_LFACE> f(ZK_Mesh_VF_GetNumFaces(sub));
    EXPECT_EQ(ZK_Mesh_VF_GetFaces(sub, f.data(), 0, 0), 0);
    return f;
}
// Sized from the mesh's face count, because IDs belong to faces of the mesh and not to a sub-mesh.
std::vector<int32_t> ObjIDs(HZK_MESH__* m) {
    std::vector<int32_t> ids(ZK_Mesh_GetNumFaces(m));
    EXPECT_EQ(ZK_Mesh_GetFaceObjIDs(m, ids.data(), 0, 0), 0);
    return ids;
}
std::vector<int32_t> MatIDs(HZK_MESH__* m) {
    std::vector<int32_t> ids(ZK_Mesh_GetNumFaces(m));
    EXPECT_EQ(ZK_Mesh_GetFaceMatIDs(m, ids.data(), 0, 0), 0);
    return ids;
}

// A mesh whose positions are (base + i, 0, 0) and whose faces are the given
// triples into them; normals one vertex each.
HZK_MESH__* MakeMesh(const std::vector<_ZK_LFACE>& faces, uint32_t numPos, float base) {
    // Checks in here use EXPECT because gtest's ASSERT macros return without a value and so do not
    // fit a function that returns a handle. The caller owns the result.
    HZK_MESH__* m = nullptr;
    EXPECT_EQ(ZK_Mesh_Create(&m, uint32_t(faces.size()), numPos, 1, 1, 1), 0);
    std::vector<_ZK_VEC3D_F32> pos(numPos);
    // With base 10, vertex 3 lies at (13, 0, 0). Different bases let a test tell which mesh a
    // vertex came from.
    for (uint32_t i = 0; i < numPos; ++i) pos[i] = {base + float(i), 0, 0};
    EXPECT_EQ(ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshPos(m), pos.data(), 0, 0), 0);
    EXPECT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshPos(m), faces.data(), 0, 0), 0);
    return m;
}

// The low 16 bits of a key give the byte distance from the start of a record to its key word. A
// handle points at that word, so subtracting the distance leads back to the record.
TEST(Mesh, RecordKeysSitAtTheDistanceTheyName) {
    Mesh m;
    ASSERT_EQ(ZK_Mesh_Create(&m.h, 2, 4, 1, 1, 1), 0);
    uint32_t word;
    std::memcpy(&word, m.h, sizeof(word));
    // 0xD18 is 3352: two 4-byte counts, 104 sub-mesh records of 32 bytes and two 8-byte pointers
    // come before the key, 8 + 3328 + 16. The figures assume 8-byte pointers.
    EXPECT_EQ(word, 0x00010D18u);
    EXPECT_EQ(reinterpret_cast<char*>(m.h), static_cast<char*>(ZK_GetResource_(m.h)) + 0xD18);
    // The sub-mesh array starts after the two counts, at byte 8. Record 103 therefore starts at
    // 3304 and the array ends at 3336.
    for (uint32_t k = 0; k < ZK_MESH_NUM_SUBMESHES; ++k) {
        HZK_MESH_VF sub = ZK_Mesh_GetSubMesh(m.h, k);
        ASSERT_NE(sub, nullptr) << k;
        std::memcpy(&word, sub, sizeof(word));
        // 0x1C is 28: three 8-byte pointers and the 4-byte vertex count precede the key.
        EXPECT_EQ(word, 0x0001001Cu);
        EXPECT_EQ(ZK_Mesh_VF_GetParent(sub), m.h);
        // Sub-mesh records are embedded one after another in the mesh record.
        EXPECT_EQ(static_cast<char*>(ZK_GetResource_(sub)),
                  static_cast<char*>(ZK_GetResource_(m.h)) + 8 + 32 * k);
    }
}

// A fixed sub-mesh with zero vertices is reported as an allocation failure, while zero faces have
// their own code. The last row uses four different vertex counts, so mixed-up arguments would
// show.
TEST(Mesh, CreateStatusesAndFreshContents) {
    struct Case {
        uint32_t faces, pos, nx, ny, nz;
        int32_t want;
    } cases[] = {
        {0, 4, 1, 1, 1, ZK_MESH_E_NO_FACES}, {2, 4, 0, 1, 1, ZK_MESH_E_ALLOC},
        {2, 0, 1, 1, 1, ZK_MESH_E_ALLOC},    {2, 4, 1, 1, 0, ZK_MESH_E_ALLOC},
        {2, 4, 1, 1, 1, ZK_MESH_OK},         {1, 3, 2, 5, 7, ZK_MESH_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.faces << " " << c.pos << " " << c.nx << " " << c.ny << " " << c.nz);
        // A non-null start value that is no mesh, so the null expected after a failure must have
        // been written by the create call itself.
        HZK_MESH__* sentinel = reinterpret_cast<HZK_MESH__*>(&cases);
        // The owner holds the sentinel just until the create call overwrites it with null or a
        // real handle, so its destructor does not release the sentinel.
        Mesh m(sentinel);
        EXPECT_EQ(ZK_Mesh_Create(&m.h, c.faces, c.pos, c.nx, c.ny, c.nz), c.want);
        if (c.want != 0) {
            EXPECT_EQ(m.h, nullptr);
            continue;
        }
        EXPECT_EQ(ZK_Mesh_IsValidHandle(m.h), 1);
        EXPECT_EQ(ZK_Mesh_GetNumFaces(m.h), c.faces);
        EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(m.h), 0u);
        const uint32_t counts[4] = {c.pos, c.nx, c.ny, c.nz};
        // Sub-meshes 0 to 3 in the order of the create arguments: Pos, NormX, NormY, NormZ.
        for (uint32_t k = 0; k < 4; ++k) {
            HZK_MESH_VF sub = ZK_Mesh_GetSubMesh(m.h, k);
            EXPECT_EQ(ZK_Mesh_VF_GetNumVerts(sub), counts[k]);
            EXPECT_EQ(ZK_Mesh_VF_GetNumFaces(sub), c.faces);
            for (const _ZK_VEC3D_F32& v : Verts(sub)) EXPECT_EQ(v, (_ZK_VEC3D_F32{0, 0, 0}));
            for (const _ZK_LFACE& f : Faces(sub)) EXPECT_EQ(f, (_ZK_LFACE{0, 0, 0}));
        }
        // The handle of a disabled channel is valid and reports 0 vertices, not
        // ZK_MESH_INVALID_COUNT.
        for (uint32_t ch = 0; ch < ZK_MESH_NUM_MAPS; ++ch)
            EXPECT_EQ(ZK_Mesh_VF_GetNumVerts(ZK_Mesh_GetSubMeshMap(m.h, ch)), 0u);
        for (int32_t id : MatIDs(m.h)) EXPECT_EQ(id, 0);
        for (int32_t id : ObjIDs(m.h)) EXPECT_EQ(id, 0);
    }
    EXPECT_EQ(ZK_Mesh_Create(nullptr, 2, 4, 1, 1, 1), ZK_MESH_E_HANDLE);
}

// Passes null and readable words that hold the wrong key. The arguments are otherwise acceptable,
// so the expected code can come from the handle check alone.
TEST(Mesh, InvalidHandlesAreRefusedWithoutTouchingMemory) {
    Mesh m;
    ASSERT_EQ(ZK_Mesh_Create(&m.h, 2, 4, 1, 1, 1), 0);
    // A word holding another kind's key, and a sub-mesh handle passed as a mesh.
    const uint32_t lightKey = ZK_KEY_LIGHT;
    // The cast drops const to fit the handle type. The word must just be read, since writing to a
    // const object is undefined.
    auto* light = reinterpret_cast<HZK_MESH__*>(const_cast<uint32_t*>(&lightKey));
    // Both casts point at live keys of this very mesh, each of the other kind, so a check that
    // accepted either kind would be caught.
    auto* subAsMesh = reinterpret_cast<HZK_MESH__*>(ZK_Mesh_GetSubMeshPos(m.h));
    auto* meshAsSub = reinterpret_cast<HZK_MESH_VF>(m.h);
    int32_t ids[2];
    _ZK_VEC3D_F32 v[4];
    _ZK_LFACE f[2];
    for (HZK_MESH__* bad : {static_cast<HZK_MESH__*>(nullptr), light, subAsMesh}) {
        EXPECT_EQ(ZK_Mesh_IsValidHandle(bad), 0);
        // Must be refused without freeing anything: for subAsMesh the word lies inside the live
        // mesh m, which is used again further down.
        EXPECT_EQ(ZK_Mesh_Release(bad), ZK_MESH_E_HANDLE);
        EXPECT_EQ(ZK_Mesh_GetNumFaces(bad), ZK_MESH_INVALID_COUNT);
        EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(bad), ZK_MESH_INVALID_COUNT);
        // For a valid mesh n = 0 gives 0, so the -1 here shows that the handle is checked first.
        EXPECT_EQ(ZK_Mesh_GetEnabledMapIndex(bad, 0), -1);
        EXPECT_EQ(ZK_Mesh_SetMapEnable(bad, 0, 4), ZK_MESH_E_HANDLE);
        EXPECT_EQ(ZK_Mesh_GetSubMeshPos(bad), nullptr);
        EXPECT_EQ(ZK_Mesh_GetSubMesh(bad, 0), nullptr);
        EXPECT_EQ(ZK_Mesh_GetFaceMatIDs(bad, ids, 0, 0), ZK_MESH_E_HANDLE);
        EXPECT_EQ(ZK_Mesh_SetFacesObjID(bad, 1, 0, 0), ZK_MESH_E_HANDLE);
    }
    for (HZK_MESH_VF bad : {static_cast<HZK_MESH_VF>(nullptr), meshAsSub}) {
        EXPECT_EQ(ZK_Mesh_VF_IsValidHandle(bad), 0);
        EXPECT_EQ(ZK_Mesh_VF_GetParent(bad), nullptr);
        EXPECT_EQ(ZK_Mesh_VF_GetNumVerts(bad), ZK_MESH_INVALID_COUNT);
        EXPECT_EQ(ZK_Mesh_VF_GetNumFaces(bad), ZK_MESH_INVALID_COUNT);
        EXPECT_EQ(ZK_Mesh_VF_GetVerts(bad, v, 0, 0), ZK_MESH_E_HANDLE);
        EXPECT_EQ(ZK_Mesh_VF_SetFaces(bad, f, 0, 0), ZK_MESH_E_HANDLE);
    }
    // Null buffers.
    HZK_MESH_VF pos = ZK_Mesh_GetSubMeshPos(m.h);
    // First 0 with count 0 is a valid range on a sub-mesh with vertices, which leaves the null
    // buffer as the sole reason to refuse.
    EXPECT_EQ(ZK_Mesh_VF_GetVerts(pos, nullptr, 0, 0), ZK_MESH_E_HANDLE);
    EXPECT_EQ(ZK_Mesh_VF_SetVerts(pos, nullptr, 0, 0), ZK_MESH_E_HANDLE);
    EXPECT_EQ(ZK_Mesh_VF_GetFaces(pos, nullptr, 0, 0), ZK_MESH_E_HANDLE);
    EXPECT_EQ(ZK_Mesh_VF_SetFaces(pos, nullptr, 0, 0), ZK_MESH_E_HANDLE);
    EXPECT_EQ(ZK_Mesh_SetFaceMatIDs(m.h, nullptr, 0, 0), ZK_MESH_E_HANDLE);
    // The selector accepts 0 and 1; 2 is the first value beyond them and shares the code of a bad
    // handle.
    EXPECT_EQ(ZK_Mesh__GetFaceIDs(m.h, ids, 0, 0, 2), ZK_MESH_E_HANDLE);
    EXPECT_STREQ(ZK_Mesh_StatusString(ZK_MESH_E_NO_VERTS), "ZK_MESH_E_NO_VERTS");
    EXPECT_STREQ(ZK_Mesh_StatusString(-42), "unknown");
}

// Handles are compared by address, so the named getters must return the very same embedded records
// as the numbered one.
TEST(Mesh, SubMeshHandlesByNumber) {
    Mesh m;
    ASSERT_EQ(ZK_Mesh_Create(&m.h, 1, 3, 1, 1, 1), 0);
    EXPECT_EQ(ZK_Mesh_GetSubMeshPos(m.h), ZK_Mesh_GetSubMesh(m.h, 0));
    EXPECT_EQ(ZK_Mesh_GetSubMeshNormX(m.h), ZK_Mesh_GetSubMesh(m.h, 1));
    EXPECT_EQ(ZK_Mesh_GetSubMeshNormY(m.h), ZK_Mesh_GetSubMesh(m.h, 2));
    EXPECT_EQ(ZK_Mesh_GetSubMeshNormZ(m.h), ZK_Mesh_GetSubMesh(m.h, 3));
    for (uint32_t axis = 0; axis < 3; ++axis)
        EXPECT_EQ(ZK_Mesh_GetSubMeshNormal(m.h, axis), ZK_Mesh_GetSubMesh(m.h, 1 + axis));
    // Map channels follow the four fixed sub-meshes, hence 0 becomes 4 and 99 becomes 103.
    EXPECT_EQ(ZK_Mesh_GetSubMeshMap(m.h, 0), ZK_Mesh_GetSubMesh(m.h, 4));
    EXPECT_EQ(ZK_Mesh_GetSubMeshMap(m.h, 99), ZK_Mesh_GetSubMesh(m.h, 103));
    EXPECT_NE(ZK_Mesh_GetSubMesh(m.h, 103), nullptr);
    // Without its own bound, axis 3 would yield sub-mesh 4, which is Map 0 and a valid handle.
    EXPECT_EQ(ZK_Mesh_GetSubMeshNormal(m.h, 3), nullptr);
    EXPECT_EQ(ZK_Mesh_GetSubMeshMap(m.h, 100), nullptr);
    EXPECT_EQ(ZK_Mesh_GetSubMesh(m.h, 104), nullptr);
    // Added to a base number in 32 bits, an index this large could wrap back into range.
    EXPECT_EQ(ZK_Mesh_GetSubMesh(m.h, 0xFFFFFFFFu), nullptr);
}

// Vertex, face and face-ID ranges: all three use one rule, and none may let
// first + count wrap around in 32 bits.
struct RangeCase {
    // The range as passed to the call; count 0 stands for the rest of the list from first.
    uint32_t first, count;
    bool ok;
    uint32_t copied; // elements copied when ok
};
// Ranges on a list of four elements. First 4 with count 0 is refused, because a range must start
// on an existing element. The last four rows have a 32-bit sum of first and count equal to 0, for
// example 3 + 0xFFFFFFFD, so a plain check of the sum against 4 would let them through.
const RangeCase kRangesOfFour[] = {
    {0, 0, true, 4},
    {2, 0, true, 2},
    {1, 2, true, 2},
    {3, 1, true, 1},
    {0, 4, true, 4},
    {3, 2, false, 0},
    {4, 0, false, 0},
    {0, 5, false, 0},
    {0xFFFFFFFFu, 1, false, 0},
    {1, 0xFFFFFFFFu, false, 0},
    {2, 0xFFFFFFFEu, false, 0},
    {3, 0xFFFFFFFDu, false, 0},
};

// Runs every case of kRangesOfFour through a getter and a setter of a list
// holding src: the getter copies exactly the selection, the setter accepts the
// same ranges (writing the same values back) and refuses the others.
template <typename Elem, typename Get, typename Set, typename All>
void CheckRangesOfFour(const Elem (&src)[4], Elem marker, int32_t rangeError, Get get, Set set,
                       All all) {
    // The get comes before the set in each round, because the setter writes back what the getter
    // has just put into buf.
    for (const RangeCase& c : kRangesOfFour) {
        SCOPED_TRACE(::testing::Message() << "first " << c.first << " count " << c.count);
        // Two elements more than the list holds, so that a copy running too far lands in the
        // buffer and shows up as a lost marker.
        Elem buf[6];
        for (auto& b : buf) b = marker;
        EXPECT_EQ(get(buf, c.first, c.count), c.ok ? ZK_MESH_OK : rangeError);
        // For first 1 and count 2, buf must hold src[1], src[2] and then four markers. Refused
        // ranges have copied 0, so the buffer must be untouched.
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(buf[i], i < c.copied ? src[c.first + i] : marker) << i;
        // After an accepted range buf starts with the selected values, so the list stays as it
        // was. After a refused one buf holds markers, and a setter that wrote anyway would change
        // the list.
        EXPECT_EQ(set(buf, c.first, c.count), c.ok ? ZK_MESH_OK : rangeError);
        EXPECT_EQ(all(), std::vector<Elem>(src, src + 4));
    }
}

// The mesh gets four faces and four positions, so the table's bounds match the vertex list, and
// the failures must carry the vertex code and not the face code.
TEST(Mesh, VertexRangesCopyExactlyTheSelection) {
    Mesh m;
    ASSERT_EQ(ZK_Mesh_Create(&m.h, 4, 4, 1, 1, 1), 0);
    HZK_MESH_VF pos = ZK_Mesh_GetSubMeshPos(m.h);
    const _ZK_VEC3D_F32 src[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    ASSERT_EQ(ZK_Mesh_VF_SetVerts(pos, src, 0, 0), 0);
    CheckRangesOfFour(
        src, _ZK_VEC3D_F32{-1, -1, -1}, ZK_MESH_E_VERT_RANGE,
        [&](_ZK_VEC3D_F32* b, uint32_t f, uint32_t n) { return ZK_Mesh_VF_GetVerts(pos, b, f, n); },
        [&](_ZK_VEC3D_F32* b, uint32_t f, uint32_t n) { return ZK_Mesh_VF_SetVerts(pos, b, f, n); },
        [&] { return Verts(pos); });
    // Writing a part changes only that part.
    const _ZK_VEC3D_F32 two[2] = {{-5, -6, -7}, {-8, -9, -10}};
    // First 1 with count 2 replaces the middle pair and leaves elements 0 and 3.
    ASSERT_EQ(ZK_Mesh_VF_SetVerts(pos, two, 1, 2), 0);
    EXPECT_EQ(Verts(pos), (std::vector<_ZK_VEC3D_F32>{src[0], two[0], two[1], src[3]}));
}

TEST(Mesh, FaceRangesCopyExactlyTheSelection) {
    Mesh m;
    // Three positions against four faces: a face range measured by the vertex count would refuse
    // rows that the table accepts.
    ASSERT_EQ(ZK_Mesh_Create(&m.h, 4, 3, 1, 1, 1), 0);
    // NormZ has a single vertex here, yet the triples below name vertices up to 2. The setter
    // stores indices without comparing them with the vertex count.
    HZK_MESH_VF nz = ZK_Mesh_GetSubMeshNormZ(m.h);
    const _ZK_LFACE src[4] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {0, 0, 1}};
    ASSERT_EQ(ZK_Mesh_VF_SetFaces(nz, src, 0, 0), 0);
    CheckRangesOfFour(
        src, _ZK_LFACE{-1, -1, -1}, ZK_MESH_E_FACE_RANGE,
        [&](_ZK_LFACE* b, uint32_t f, uint32_t n) { return ZK_Mesh_VF_GetFaces(nz, b, f, n); },
        [&](_ZK_LFACE* b, uint32_t f, uint32_t n) { return ZK_Mesh_VF_SetFaces(nz, b, f, n); },
        [&] { return Faces(nz); });
    // The other sub-meshes keep their own triples.
    for (const _ZK_LFACE& f : Faces(ZK_Mesh_GetSubMeshPos(m.h))) EXPECT_EQ(f, (_ZK_LFACE{0, 0, 0}));
}

// Both ID arrays go by the mesh's face count. The material IDs run through the range table, and
// the object IDs serve to show that a fill stays in its own array.
TEST(Mesh, FaceIDRangesAndFills) {
    Mesh m;
    ASSERT_EQ(ZK_Mesh_Create(&m.h, 4, 3, 1, 1, 1), 0);
    const int32_t src[4] = {10, -20, 30, 40};
    ASSERT_EQ(ZK_Mesh_SetFaceMatIDs(m.h, src, 0, 0), 0);
    // The marker -1 does not occur in src, so a copied element cannot be mistaken for an untouched
    // one.
    CheckRangesOfFour(
        src, -1, ZK_MESH_E_FACE_RANGE,
        [&](int32_t* b, uint32_t f, uint32_t n) { return ZK_Mesh_GetFaceMatIDs(m.h, b, f, n); },
        [&](int32_t* b, uint32_t f, uint32_t n) { return ZK_Mesh_SetFaceMatIDs(m.h, b, f, n); },
        [&] { return MatIDs(m.h); });
    // The fill refuses the same ranges.
    for (const RangeCase& c : kRangesOfFour)
        EXPECT_EQ(ZK_Mesh_SetFacesObjID(m.h, 7, c.first, c.count),
                  c.ok ? ZK_MESH_OK : ZK_MESH_E_FACE_RANGE);
    EXPECT_EQ(MatIDs(m.h), (std::vector<int32_t>{10, -20, 30, 40}));
    // Fills write one value into the selection only, and keep the two ID
    // arrays apart.
    ASSERT_EQ(ZK_Mesh_SetFacesObjID(m.h, 5, 0, 0), 0);
    // Faces 1 and 2 are overwritten after the full fill with 5, which gives 5, 9, 9, 5.
    ASSERT_EQ(ZK_Mesh_SetFacesObjID(m.h, 9, 1, 2), 0);
    EXPECT_EQ(ObjIDs(m.h), (std::vector<int32_t>{5, 9, 9, 5}));
    // First 3 with count 0 reaches from face 3 to the end, which is one face of four.
    ASSERT_EQ(ZK_Mesh_SetFacesMatID(m.h, -3, 3, 0), 0);
    EXPECT_EQ(MatIDs(m.h), (std::vector<int32_t>{10, -20, 30, -3}));
    const int32_t one = 8;
    // The last two arguments turn on the fill and select the object IDs. With a fill the source
    // pointer needs to hold just one value.
    ASSERT_EQ(ZK_Mesh__SetFaceIDs(m.h, &one, 0, 1, 1, 1), 0);
    EXPECT_EQ(ObjIDs(m.h), (std::vector<int32_t>{8, 9, 9, 5}));
}

// Takes channel 0 through enabling, keeping, resizing and disabling, while channel 5 stays enabled
// to show that its neighbours do not disturb it.
TEST(Mesh, MapChannelsEnableResizeAndDisable) {
    Mesh m;
    ASSERT_EQ(ZK_Mesh_Create(&m.h, 2, 4, 1, 1, 1), 0);
    // Fetched while the channel is still disabled and used to the end of the test: sub-mesh
    // records are embedded in the mesh, so enabling or resizing a channel replaces its arrays but
    // not its handle.
    HZK_MESH_VF map0 = ZK_Mesh_GetSubMeshMap(m.h, 0);
    _ZK_VEC3D_F32 v[4];
    _ZK_LFACE f[2];
    // A disabled channel has no data, even for a range that would be valid.
    EXPECT_EQ(ZK_Mesh_VF_GetFaces(map0, f, 0, 1), ZK_MESH_E_NO_VERTS);
    // With two faces in the mesh the range 0, 1 would fit, so ZK_MESH_E_NO_VERTS shows that
    // missing vertices are tested before the range.
    EXPECT_EQ(ZK_Mesh_VF_SetFaces(map0, f, 0, 1), ZK_MESH_E_NO_VERTS);
    EXPECT_EQ(ZK_Mesh_VF_GetVerts(map0, v, 0, 0), ZK_MESH_E_NO_VERTS);
    EXPECT_EQ(ZK_Mesh_VF_SetVerts(map0, v, 0, 0), ZK_MESH_E_NO_VERTS);
    EXPECT_EQ(ZK_Mesh_GetEnabledMapIndex(m.h, 0), 0);
    EXPECT_EQ(ZK_Mesh_GetEnabledMapIndex(m.h, 1), -1);

    ASSERT_EQ(ZK_Mesh_SetMapEnable(m.h, 0, 4), 0);
    EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(m.h), 1u);
    // Positions count from 1 while channel numbers count from 0, so the first enabled channel is
    // 0.
    EXPECT_EQ(ZK_Mesh_GetEnabledMapIndex(m.h, 1), 0);
    EXPECT_EQ(ZK_Mesh_VF_GetNumVerts(map0), 4u);
    EXPECT_EQ(ZK_Mesh_VF_GetNumFaces(map0), 2u);
    ASSERT_EQ(ZK_Mesh_SetMapEnable(m.h, 5, 3), 0);
    EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(m.h), 2u);
    // Channels 1 to 4 are disabled and are passed over, so the second enabled channel is 5.
    EXPECT_EQ(ZK_Mesh_GetEnabledMapIndex(m.h, 2), 5);
    EXPECT_EQ(ZK_Mesh_GetEnabledMapIndex(m.h, 3), -1);
    // Channel 100 is the first one past the end. The refused call must leave the count of enabled
    // channels at 2.
    EXPECT_EQ(ZK_Mesh_SetMapEnable(m.h, 100, 4), ZK_MESH_E_CHANNEL);
    EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(m.h), 2u);

    // The same count keeps the contents; another count starts from zeros.
    const _ZK_VEC3D_F32 uv[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const _ZK_LFACE tri[2] = {{0, 1, 2}, {3, 2, 1}};
    ASSERT_EQ(ZK_Mesh_VF_SetVerts(map0, uv, 0, 0), 0);
    ASSERT_EQ(ZK_Mesh_VF_SetFaces(map0, tri, 0, 0), 0);
    // Asks for the current vertex count again, which must not clear the coordinates and triples
    // just written.
    ASSERT_EQ(ZK_Mesh_SetMapEnable(m.h, 0, 4), 0);
    EXPECT_EQ(Verts(map0), std::vector<_ZK_VEC3D_F32>(uv, uv + 4));
    EXPECT_EQ(Faces(map0), std::vector<_ZK_LFACE>(tri, tri + 2));
    // Going from 4 to 6 vertices replaces both arrays, so the triples are zero again although the
    // face count did not change. The channel stays enabled and is not counted twice.
    ASSERT_EQ(ZK_Mesh_SetMapEnable(m.h, 0, 6), 0);
    EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(m.h), 2u);
    EXPECT_EQ(Verts(map0), std::vector<_ZK_VEC3D_F32>(6, _ZK_VEC3D_F32{0, 0, 0}));
    EXPECT_EQ(Faces(map0), std::vector<_ZK_LFACE>(2, _ZK_LFACE{0, 0, 0}));

    ASSERT_EQ(ZK_Mesh_SetMapEnable(m.h, 0, 0), 0);
    EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(m.h), 1u);
    // With channel 0 disabled, channel 5 moves up to first place.
    EXPECT_EQ(ZK_Mesh_GetEnabledMapIndex(m.h, 1), 5);
    EXPECT_EQ(ZK_Mesh_VF_GetNumVerts(map0), 0u);
    ASSERT_EQ(ZK_Mesh_SetMapEnable(m.h, 0, 0), 0); // already disabled
    // Disabling a channel twice must lower the count once.
    EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(m.h), 1u);
    // Release frees enabled channels too (checked by the sanitizer build).
}

// The view borrows the mesh's arrays, so it may be used just as long as the mesh lives and its
// position arrays stay in place.
TEST(Mesh, RawPositionView) {
    Mesh m(MakeMesh({{0, 1, 2}, {2, 1, 3}}, 4, 10));
    _ZK_MESH_RAW_F32 raw{};
    ASSERT_EQ(Get_PosMeshRaw_From_ZKMesh(&raw, m.h), &raw);
    // Reads the record directly, because equal addresses are the way to prove that the view holds
    // the mesh's own arrays and not copies.
    const _ZK_MESH_VF_RES* pos = ZK_Mesh_VF__Res(ZK_Mesh_GetSubMeshPos(m.h));
    EXPECT_EQ(raw.Positions, pos->Verts);
    EXPECT_EQ(raw.Faces, pos->Faces);
    EXPECT_EQ(raw.NumVerts, 4u);
    EXPECT_EQ(raw.NumFaces, 2u);
    EXPECT_EQ(raw.Positions[3], (_ZK_VEC3D_F32{13, 0, 0}));
    EXPECT_EQ(raw.Faces[1], (_ZK_LFACE{2, 1, 3}));

    // Starts from the filled view, so the zeros checked below must have been written by the
    // failing call.
    _ZK_MESH_RAW_F32 bad{raw};
    EXPECT_EQ(Get_PosMeshRaw_From_ZKMesh(&bad, nullptr), nullptr);
    EXPECT_EQ(bad.Positions, nullptr);
    EXPECT_EQ(bad.Faces, nullptr);
    EXPECT_EQ(bad.NumVerts, 0u);
    EXPECT_EQ(bad.NumFaces, 0u);
    EXPECT_EQ(Get_PosMeshRaw_From_ZKMesh(nullptr, m.h), nullptr);
}

// The smallest plane, spelled out in full: four grid vertices from -1 to 1, two faces and one
// shared vertex per normal sub-mesh.
TEST(MeshPlane, OneCellWithMap) {
    Mesh m;
    ASSERT_EQ(ZK_Mesh_CreatePlane(&m.h, 0, 0, 2, 2, 1, 1, 0, 1), 0);
    EXPECT_EQ(ZK_Mesh_GetNumFaces(m.h), 2u);
    HZK_MESH_VF pos = ZK_Mesh_GetSubMeshPos(m.h);
    EXPECT_EQ(Verts(pos),
              (std::vector<_ZK_VEC3D_F32>{{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}));
    // With two vertices per row, cell 0 gives (0, 1, 2) and then (3, 2, 1), turned the same way
    // round.
    EXPECT_EQ(Faces(pos), (std::vector<_ZK_LFACE>{{0, 1, 2}, {3, 2, 1}}));
    EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(m.h), 1u);
    HZK_MESH_VF map0 = ZK_Mesh_GetSubMeshMap(m.h, 0);
    EXPECT_EQ(Verts(map0),
              (std::vector<_ZK_VEC3D_F32>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    EXPECT_EQ(Faces(map0), (std::vector<_ZK_LFACE>{{0, 1, 2}, {3, 2, 1}}));
    const _ZK_VEC3D_F32 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (uint32_t a = 0; a < 3; ++a) {
        HZK_MESH_VF n = ZK_Mesh_GetSubMeshNormal(m.h, a);
        EXPECT_EQ(Verts(n), (std::vector<_ZK_VEC3D_F32>{axes[a]}));
        EXPECT_EQ(Faces(n), (std::vector<_ZK_LFACE>{{0, 0, 0}, {0, 0, 0}}));
    }
}

TEST(MeshPlane, GridLayoutTable) {
    // The rows vary centre, size, segments and both switches. One row has zero segments in both
    // directions, and one has different segment counts with both switches on.
    struct Case {
        float cx, cy, w, h;
        uint32_t segX, segY;
        int corner, map;
    } cases[] = {
        {0, 0, 2, 2, 1, 1, 1, 0}, {3, -1, 4, 1, 2, 1, 0, 1},   {3, -1, 4, 1, 2, 1, 1, 1},
        {0, 0, 1, 6, 1, 3, 0, 0}, {0.5f, 2, 8, 4, 0, 0, 0, 1}, {-2, 5, 6, 3, 3, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seg " << c.segX << "x" << c.segY << " corner "
                                          << c.corner << " map " << c.map);
        Mesh m;
        ASSERT_EQ(ZK_Mesh_CreatePlane(&m.h, c.cx, c.cy, c.w, c.h, c.segX, c.segY, c.corner, c.map),
                  0);
        // Repeats the rule that zero segments count as one, so the formulas below also hold for
        // that row.
        const uint32_t sx = c.segX ? c.segX : 1, sy = c.segY ? c.segY : 1, e = sx + 1;
        const uint32_t faces = 2 * sx * sy;
        ASSERT_EQ(ZK_Mesh_GetNumFaces(m.h), faces);
        const auto pos = Verts(ZK_Mesh_GetSubMeshPos(m.h));
        ASSERT_EQ(pos.size(), size_t{e} * (sy + 1));
        // The grid runs from the lower left corner, x fastest.
        EXPECT_EQ(pos.front(), (_ZK_VEC3D_F32{c.cx - c.w / 2, c.cy - c.h / 2, 0}));
        // Index sx is the last vertex of the bottom row. At the borders u and v are exactly 0 or
        // 1, so the corners of these cases can be compared without tolerance.
        EXPECT_EQ(pos[sx], (_ZK_VEC3D_F32{c.cx + c.w / 2, c.cy - c.h / 2, 0}));
        EXPECT_EQ(pos.back(), (_ZK_VEC3D_F32{c.cx + c.w / 2, c.cy + c.h / 2, 0}));
        // Inner grid lines come from divisions such as 1 / 3, which do not come out exact in
        // floats, hence the tolerant comparison.
        EXPECT_FLOAT_EQ(pos[1].x - pos[0].x, c.w / float(sx));
        EXPECT_FLOAT_EQ(pos[e].y - pos[0].y, c.h / float(sy));
        const auto tri = Faces(ZK_Mesh_GetSubMeshPos(m.h));
        for (uint32_t i = 0; i < sy; ++i) {
            for (uint32_t j = 0; j < sx; ++j) {
                const int32_t k = int32_t(i * e + j), ie = int32_t(e);
                // Two faces per cell, cells row by row. With 3 x 2 segments, cell i = 1, j = 2 has
                // k = 6 and f = 10, so faces 10 and 11 are (6, 7, 10) and (11, 10, 7).
                const size_t f = 2 * (size_t{i} * sx + j);
                EXPECT_EQ(tri[f], (_ZK_LFACE{k, k + 1, k + ie}));
                EXPECT_EQ(tri[f + 1], (_ZK_LFACE{k + ie + 1, k + ie, k + 1}));
            }
        }
        // Every face winds counter-clockwise seen from +z.
        for (const _ZK_LFACE& t : tri) {
            const _ZK_VEC3D_F32 &a = pos[t.i0], &b = pos[t.i1], &d = pos[t.i2];
            // This is the z component of the cross product of the edges a to b and a to d. It is
            // positive for counter-clockwise corners and zero for a face without area.
            EXPECT_GT((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0);
        }
        EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(m.h), c.map ? 1u : 0u);
        if (c.map) {
            const auto uv = Verts(ZK_Mesh_GetSubMeshMap(m.h, 0));
            ASSERT_EQ(uv.size(), pos.size());
            EXPECT_EQ(uv[sx], (_ZK_VEC3D_F32{1, 0, 0}));
            // Index sy * e is the first vertex of the top row, so u is 0 and v is 1.
            EXPECT_EQ(uv[size_t{sy} * e], (_ZK_VEC3D_F32{0, 1, 0}));
            EXPECT_EQ(Faces(ZK_Mesh_GetSubMeshMap(m.h, 0)), tri);
        }
        // Three normals per face with corner copies, for instance 36 for the 12 faces of the 3 x 2
        // case, otherwise one.
        const uint32_t n = c.corner ? 3 * faces : 1;
        const _ZK_VEC3D_F32 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (uint32_t a = 0; a < 3; ++a) {
            HZK_MESH_VF sub = ZK_Mesh_GetSubMeshNormal(m.h, a);
            EXPECT_EQ(Verts(sub), std::vector<_ZK_VEC3D_F32>(n, axes[a]));
            const auto nf = Faces(sub);
            for (uint32_t f = 0; f < faces; ++f) {
                // Face f uses vertices 3f to 3f + 2, so no two faces share a normal vertex;
                // without corner normals b is 0.
                const int32_t b = c.corner ? int32_t(3 * f) : 0;
                EXPECT_EQ(nf[f], c.corner ? (_ZK_LFACE{b, b + 1, b + 2}) : (_ZK_LFACE{0, 0, 0}));
            }
        }
    }
}

TEST(MeshPlane, CountsBeyond32BitsAreRefused) {
    // Each of these used to wrap: 2 * 65536 * 32769 faces is 2^32 + 2^17, and
    // 0xFFFFFFFF + 1 grid columns is 0.
    struct Case {
        // The last row is refused because of its normals alone: 2^31 faces and 32769 x 32769 grid
        // vertices fit, but three corners per face make 3 * 2^31 normals.
        uint32_t segX, segY;
        int corner;
    } cases[] = {{65536, 32769, 0}, {0xFFFFFFFFu, 1, 0}, {1, 0xFFFFFFFFu, 0}, {32768, 32768, 1}};
    for (const Case& c : cases) {
        // Starts non-null, so the check below proves that a refusal clears the result.
        HZK_MESH__* m = reinterpret_cast<HZK_MESH__*>(&cases);
        EXPECT_EQ(ZK_Mesh_CreatePlane(&m, 0, 0, 1, 1, c.segX, c.segY, c.corner, 1), ZK_MESH_E_ALLOC)
            << c.segX << " x " << c.segY;
        EXPECT_EQ(m, nullptr);
    }
    EXPECT_EQ(ZK_Mesh_CreatePlane(nullptr, 0, 0, 1, 1, 1, 1, 0, 0), ZK_MESH_E_HANDLE);
}

// Joins two meshes that differ in their positions, normals, map channels and IDs, so that a
// mixed-up vertex or face offset shows in at least one sub-mesh.
TEST(MeshJoin, AppendsVerticesRaisesIndicesAndKeepsIDs) {
    // A: two faces on four positions, map 0 and corner normals.
    Mesh a(MakeMesh({{0, 1, 2}, {3, 2, 1}}, 4, 0));
    // The positions of A come from base 0, so its vertex 3 is (3, 0, 0), while its NormZ keeps a
    // single zero vertex.
    ASSERT_EQ(ZK_Mesh_SetMapEnable(a.h, 0, 4), 0);
    const _ZK_VEC3D_F32 uvA[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const _ZK_LFACE mapFacesA[2] = {{0, 1, 2}, {3, 2, 1}};
    ASSERT_EQ(ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshMap(a.h, 0), uvA, 0, 0), 0);
    ASSERT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshMap(a.h, 0), mapFacesA, 0, 0), 0);
    const int32_t matA[2] = {3, 4}, objA[2] = {20, 21};
    ASSERT_EQ(ZK_Mesh_SetFaceMatIDs(a.h, matA, 0, 0), 0);
    ASSERT_EQ(ZK_Mesh_SetFaceObjIDs(a.h, objA, 0, 0), 0);
    // B: one face on three positions, no map 0 but map 7, two normals.
    Mesh b;
    ASSERT_EQ(ZK_Mesh_Create(&b.h, 1, 3, 1, 1, 2), 0);
    const _ZK_VEC3D_F32 posB[3] = {{100, 0, 0}, {101, 0, 0}, {102, 0, 0}};
    // Neither triple is in ascending order, so a join that renumbered corners instead of adding an
    // offset would be noticed.
    const _ZK_LFACE faceB = {2, 0, 1}, normFaceB = {1, 1, 0};
    const _ZK_VEC3D_F32 normB[2] = {{0, 0, 1}, {0, 0, -1}};
    ASSERT_EQ(ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshPos(b.h), posB, 0, 0), 0);
    ASSERT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshPos(b.h), &faceB, 0, 0), 0);
    ASSERT_EQ(ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshNormZ(b.h), normB, 0, 0), 0);
    ASSERT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshNormZ(b.h), &normFaceB, 0, 0), 0);
    // One vertex is enough for the channel: the triple of B's face in it stays (0, 0, 0) as
    // created and names that vertex.
    ASSERT_EQ(ZK_Mesh_SetMapEnable(b.h, 7, 1), 0);
    const _ZK_VEC3D_F32 uvB = {0.5f, 0.25f, 1};
    ASSERT_EQ(ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshMap(b.h, 7), &uvB, 0, 0), 0);
    ASSERT_EQ(ZK_Mesh_SetFacesMatID(b.h, 9, 0, 0), 0);
    ASSERT_EQ(ZK_Mesh_SetFacesObjID(b.h, 30, 0, 0), 0);

    HZK_MESH__* const src[2] = {a.h, b.h};
    // Runs the same join in both object ID modes; everything but the object IDs must come out the
    // same.
    for (int fromIndex : {0, 1}) {
        SCOPED_TRACE(fromIndex);
        Mesh j;
        ASSERT_EQ(ZK_Mesh_CreateAttachedMeshs(&j.h, src, 2, fromIndex), 0);
        ASSERT_EQ(ZK_Mesh_GetNumFaces(j.h), 3u);
        HZK_MESH_VF pos = ZK_Mesh_GetSubMeshPos(j.h);
        const auto v = Verts(pos);
        // Four positions from A and three from B. Index 4 is therefore B's first vertex and 6 its
        // last.
        ASSERT_EQ(v.size(), 7u);
        EXPECT_EQ(v[3], (_ZK_VEC3D_F32{3, 0, 0}));
        EXPECT_EQ(v[4], posB[0]);
        EXPECT_EQ(v[6], posB[2]);
        // B's triple (2, 0, 1) is raised by A's four positions to (6, 4, 5).
        EXPECT_EQ(Faces(pos), (std::vector<_ZK_LFACE>{{0, 1, 2}, {3, 2, 1}, {6, 4, 5}}));
        // Normals: one from A, two from B.
        HZK_MESH_VF nz = ZK_Mesh_GetSubMeshNormZ(j.h);
        EXPECT_EQ(Verts(nz), (std::vector<_ZK_VEC3D_F32>{{0, 0, 0}, normB[0], normB[1]}));
        // The offset here is 1, since A has one NormZ vertex: (1, 1, 0) becomes (2, 2, 1). A join
        // that used the position offset throughout would give (5, 5, 4).
        EXPECT_EQ(Faces(nz), (std::vector<_ZK_LFACE>{{0, 0, 0}, {0, 0, 0}, {2, 2, 1}}));
        EXPECT_EQ(ZK_Mesh_VF_GetNumVerts(ZK_Mesh_GetSubMeshNormX(j.h)), 2u);
        // Map 0 only from A (B's face gets zeros); map 7 only from B.
        EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(j.h), 2u);
        EXPECT_EQ(ZK_Mesh_GetEnabledMapIndex(j.h, 2), 7);
        EXPECT_EQ(Verts(ZK_Mesh_GetSubMeshMap(j.h, 0)), std::vector<_ZK_VEC3D_F32>(uvA, uvA + 4));
        EXPECT_EQ(Faces(ZK_Mesh_GetSubMeshMap(j.h, 0)),
                  (std::vector<_ZK_LFACE>{{0, 1, 2}, {3, 2, 1}, {0, 0, 0}}));
        EXPECT_EQ(Verts(ZK_Mesh_GetSubMeshMap(j.h, 7)), (std::vector<_ZK_VEC3D_F32>{uvB}));
        // A has no map 7, so its two faces get zeros. No vertices come before B's in this channel,
        // so B's triple stays (0, 0, 0).
        EXPECT_EQ(Faces(ZK_Mesh_GetSubMeshMap(j.h, 7)),
                  (std::vector<_ZK_LFACE>{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
        EXPECT_EQ(MatIDs(j.h), (std::vector<int32_t>{3, 4, 9}));
        // Counting by source, A's two faces get 0 and B's face gets 1.
        EXPECT_EQ(ObjIDs(j.h),
                  fromIndex ? (std::vector<int32_t>{0, 0, 1}) : (std::vector<int32_t>{20, 21, 30}));
    }
    // The sources are unchanged.
    EXPECT_EQ(Faces(ZK_Mesh_GetSubMeshPos(b.h)), (std::vector<_ZK_LFACE>{faceB}));
    EXPECT_EQ(ObjIDs(b.h), (std::vector<int32_t>{30}));
}

// The source is given corner normals, partly set IDs and two map channels, so that the copy has
// something to lose in each kind of array.
TEST(MeshJoin, OneSourceMakesAnExactCopy) {
    Mesh src;
    // 2 x 3 segments make 12 faces, 12 grid vertices and 36 vertices per normal sub-mesh.
    ASSERT_EQ(ZK_Mesh_CreatePlane(&src.h, 1, 2, 3, 4, 2, 3, 1, 1), 0);
    // Sets faces 2 to 6. The object IDs on the next line start at face 1 and run to the end, so
    // both arrays keep some zeros.
    ASSERT_EQ(ZK_Mesh_SetFacesMatID(src.h, 6, 2, 5), 0);
    ASSERT_EQ(ZK_Mesh_SetFacesObjID(src.h, -2, 1, 0), 0);
    // The highest channel, so a loop over the channels that stopped one short would miss it.
    ASSERT_EQ(ZK_Mesh_SetMapEnable(src.h, 99, 2), 0);
    Mesh copy;
    ASSERT_EQ(ZK_Mesh_CreateAttachedMeshs(&copy.h, &src.h, 1, 0), 0);
    ASSERT_NE(copy.h, src.h);
    EXPECT_EQ(ZK_Mesh_GetNumFaces(copy.h), ZK_Mesh_GetNumFaces(src.h));
    EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(copy.h), 2u);
    for (uint32_t k = 0; k < ZK_MESH_NUM_SUBMESHES; ++k) {
        SCOPED_TRACE(k);
        HZK_MESH_VF s = ZK_Mesh_GetSubMesh(src.h, k), c = ZK_Mesh_GetSubMesh(copy.h, k);
        ASSERT_EQ(ZK_Mesh_VF_GetNumVerts(c), ZK_Mesh_VF_GetNumVerts(s));
        // A disabled channel has nothing to read, and the helpers below would report its error as
        // a test failure.
        if (ZK_Mesh_VF_GetNumVerts(s) == 0) continue;
        EXPECT_EQ(Verts(c), Verts(s));
        EXPECT_EQ(Faces(c), Faces(s));
        // Equal contents at different addresses: the copy owns its arrays, and both meshes can be
        // released independently.
        EXPECT_NE(ZK_Mesh_VF__Res(c)->Verts, ZK_Mesh_VF__Res(s)->Verts);
    }
    EXPECT_EQ(MatIDs(copy.h), MatIDs(src.h));
    EXPECT_EQ(ObjIDs(copy.h), ObjIDs(src.h));
}

TEST(MeshJoin, RefusesBadArgumentsBeforeCreatingAnything) {
    Mesh a(MakeMesh({{0, 1, 2}}, 3, 0));
    const uint32_t lightKey = ZK_KEY_LIGHT;
    auto* notAMesh = reinterpret_cast<HZK_MESH__*>(const_cast<uint32_t*>(&lightKey));
    // The bad handle stands between two good ones, so checking just the first or the last source
    // would not find it.
    HZK_MESH__* const withBad[3] = {a.h, notAMesh, a.h};
    HZK_MESH__* const withNull[2] = {a.h, nullptr};
    // Borrowed from a to have a non-null start value. The failing calls reset out but do not
    // release the mesh it named, which a still owns.
    HZK_MESH__* out = a.h;
    // The list holds a bad handle too, but with count 0 it is not looked at, so the answer is
    // about the missing sources.
    EXPECT_EQ(ZK_Mesh_CreateAttachedMeshs(&out, withBad, 0, 0), ZK_MESH_E_NO_SOURCES);
    EXPECT_EQ(out, nullptr);
    out = a.h;
    EXPECT_EQ(ZK_Mesh_CreateAttachedMeshs(&out, withBad, 3, 0), ZK_MESH_E_HANDLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ZK_Mesh_CreateAttachedMeshs(&out, withNull, 2, 1), ZK_MESH_E_HANDLE);
    EXPECT_EQ(ZK_Mesh_CreateAttachedMeshs(&out, nullptr, 2, 1), ZK_MESH_E_HANDLE);
    EXPECT_EQ(ZK_Mesh_CreateAttachedMeshs(nullptr, withBad, 1, 0), ZK_MESH_E_HANDLE);
}

TEST(MeshJoin, TotalsBeyond32BitsAreRefused) {
    // 65537 copies of a 65536-face mesh hold 2^32 + 2^16 faces: a 32-bit sum
    // wraps to 65536 and the copies would run far past the result's arrays.
    Mesh big;
    ASSERT_EQ(ZK_Mesh_Create(&big.h, 65536, 3, 1, 1, 1), 0);
    // Repeating one handle reaches the huge total without building 65537 meshes.
    std::vector<HZK_MESH__*> src(65537, big.h);
    HZK_MESH__* out = big.h;
    EXPECT_EQ(ZK_Mesh_CreateAttachedMeshs(&out, src.data(), uint32_t(src.size()), 1),
              ZK_MESH_E_ALLOC);
    EXPECT_EQ(out, nullptr);
    // Positions: 32769 copies of 65536 vertices exceed what a signed 32-bit
    // index can name.
    Mesh wide;
    ASSERT_EQ(ZK_Mesh_Create(&wide.h, 1, 65536, 1, 1, 1), 0);
    // 32769 * 65536 is 2^31 + 2^16, which fits an unsigned 32-bit count but not the limit for
    // signed indices. The face total is just 32769, so the vertices alone cause the refusal.
    src.assign(32769, wide.h);
    EXPECT_EQ(ZK_Mesh_CreateAttachedMeshs(&out, src.data(), uint32_t(src.size()), 0),
              ZK_MESH_E_ALLOC);
    EXPECT_EQ(out, nullptr);
}

TEST(MeshAlloc, FailedAllocationsAreReportedNotUsed) {
    const std::string why = alloc_limit::Unavailable();
    // A non-empty text says why the cap cannot be used here; it becomes the skip message.
    if (!why.empty()) GTEST_SKIP() << why;
    // A source with a wide map channel (192 MiB of address space, never
    // touched), mapped before the cap: joining it must fail on the channel
    // after the result mesh itself was created.
    Mesh wideMap;
    ASSERT_EQ(ZK_Mesh_Create(&wideMap.h, 1, 3, 1, 1, 1), 0);
    // 2^24 vertices of 12 bytes are the 192 MiB named above. The mesh has one face, so its triples
    // take next to nothing.
    ASSERT_EQ(ZK_Mesh_SetMapEnable(wideMap.h, 2, 1u << 24), 0);
    Mesh m;
    ASSERT_EQ(ZK_Mesh_Create(&m.h, 2, 4, 1, 1, 1), 0);
    // The three out variables start as copies of a live handle, so a null afterwards shows that
    // the failed call cleared them. The mesh itself stays with m.
    HZK_MESH__* created = m.h;
    HZK_MESH__* planeOut = m.h;
    HZK_MESH__* joinOut = m.h;
    int32_t create = 0, mapEnable = 0, plane = 0, join = 0;
    // Declared outside the capped scope, because the skip decision and the checks follow after the
    // cap is gone.
    bool capped = false;
    {
        // Each request below needs at least 192 MiB, far beyond the headroom.
        alloc_limit::Scope limit(size_t{64} << 20);
        capped = limit.Active();
        // Inside the cap the results are just stored. Reporting a failed check allocates memory
        // itself and could fail here, so the checks wait until the scope has ended.
        if (capped) {
            create = ZK_Mesh_Create(&created, 1u << 24, 3, 1, 1, 1);
            mapEnable = ZK_Mesh_SetMapEnable(m.h, 3, 1u << 24);
            // 4096 x 4096 segments pass the 32-bit checks but need 2^25 faces, 384 MiB for one
            // array of triples, so the refusal has to come from the allocation.
            plane = ZK_Mesh_CreatePlane(&planeOut, 0, 0, 1, 1, 4096, 4096, 0, 0);
            join = ZK_Mesh_CreateAttachedMeshs(&joinOut, &wideMap.h, 1, 0);
        }
    }
    if (!capped) GTEST_SKIP() << "cannot cap the address space here";
    EXPECT_EQ(create, ZK_MESH_E_ALLOC);
    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(mapEnable, ZK_MESH_E_ALLOC);
    // The failed enable leaves m usable, with channel 3 disabled and not counted.
    EXPECT_EQ(ZK_Mesh_GetNumEnabledMaps(m.h), 0u);
    EXPECT_EQ(ZK_Mesh_VF_GetNumVerts(ZK_Mesh_GetSubMeshMap(m.h, 3)), 0u);
    EXPECT_EQ(plane, ZK_MESH_E_ALLOC);
    EXPECT_EQ(planeOut, nullptr);
    EXPECT_EQ(join, ZK_MESH_E_ALLOC);
    // The join had already created its result when the channel failed, so a null here means the
    // half-built mesh was not handed out.
    EXPECT_EQ(joinOut, nullptr);
}

} // namespace
