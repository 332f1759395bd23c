// The object model: every thing that can stand in a scene is a TObject3D.
//
// An object has a placement (position, rotation in degrees about x, then y,
// then z, and scale, combined into the object-to-world matrix Transform), a
// name, a wire colour and a MeshID: a random 64-bit version number of its
// shape, renewed by every setter of a shape parameter and by nothing else, so
// displayers can tell that cached geometry is stale.
//
// An object hands out its shape two ways: a polygon outline in its own space
// for the displayers (TGDIGeometry) and a triangle mesh for the renderer
// (HZK_MESH__). It also lists its parameters through a small property
// protocol (names, type codes, values) for callers that do not know its class.
// Every setter of a size, an intensity or a colour ignores a value that is not
// a finite number (NaN, infinity) and keeps the previous one; a constructor
// given one stores 0.
//
// Threads: objects are changed on the user-interface thread. The const shape
// operations (CreateDrawGeometry, CreateRenderMesh, CreateRenderLight) only
// read the object; they may run on another thread while nobody changes it.
#ifndef TORVANE_SCENE_OBJECT3D_H
#define TORVANE_SCENE_OBJECT3D_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/zk_types.h"
#include "render/zk_mesh.h"

// Results of GetObject3DClassType().
enum : unsigned int {
    OBJ3D_CLASS_GEOMETRY = 1,
    OBJ3D_CLASS_LIGHT = 2,
};

// Property type codes and the value each passes through the void* buffer.
enum : unsigned int {
    PROP_TYPE_BOOL = 0,       // uint32 flag (0 or non-zero)
    PROP_TYPE_UINT = 2,       // uint32
    PROP_TYPE_FLOAT = 3,      // 32-bit float
    PROP_TYPE_DOUBLE = 4,     // 64-bit float
    PROP_TYPE_VEC3D_F64 = 12, // _ZK_VEC3D_F64
    PROP_TYPE_NONE = 14,      // an index outside 0 ... count - 1
};

// Room for the largest value a parameter passes (a _ZK_VEC3D_F64): a buffer of
// this size holds the value of every type.
constexpr size_t PROP_VALUE_MAX_BYTES = sizeof(_ZK_VEC3D_F64);

// Property_GetIndexByName's answer for a name that is not in the list.
constexpr unsigned int PROP_INDEX_NONE = 0xFFFFFFFFu;

// One polygon of a draw geometry: NumVerts indices into the vertex array, in
// drawing order. Indices is a ZK_MAlloc block.
struct _GDI_GEOM_POLY {
    uint32_t NumVerts;
    uint32_t* Indices;
};

// The outline an object hands to the displayers: vertices in the object's own
// space (before Transform) and polygons over them. Owns its arrays (all
// ZK_MAlloc blocks) and frees them on destruction; not copyable.
class TGDIGeometry {
public:
    // Empty: all counts 0, pointers null.
    TGDIGeometry();
    // Takes ownership of verts (numVerts entries) and polys (numPolys entries,
    // each owning its index array). A polygon naming an index at or beyond
    // numVerts (or a count without an index array) is dropped and its array
    // freed; the others keep their order. A null array counts as empty.
    TGDIGeometry(uint32_t numVerts, uint32_t numPolys, _ZK_VEC3D_F32* verts, _GDI_GEOM_POLY* polys,
                 uint32_t twoSided);
    ~TGDIGeometry();
    TGDIGeometry(const TGDIGeometry&) = delete;
    TGDIGeometry& operator=(const TGDIGeometry&) = delete;

    uint32_t GetNumVerts() const { return numVerts_; }
    const _ZK_VEC3D_F32* GetVerts() const { return verts_; }
    uint32_t GetNumPolys() const { return numPolys_; }
    // Polygon i, or null when i is out of range.
    const _GDI_GEOM_POLY* GetPoly(uint32_t i) const;
    // Vertex count of polygon i; 0 when i is out of range.
    uint32_t GetPolyNumVerts(uint32_t i) const;
    // Copies the positions of polygon i's vertices, in polygon order, to out
    // (room for GetPolyNumVerts(i) entries) and returns out; null when i is out
    // of range or out is null.
    _ZK_VEC3D_F32* GetPolyVertsPos(_ZK_VEC3D_F32* out, uint32_t i) const;
    // Non-zero: back faces are drawn as well.
    uint32_t GetTwoSide() const { return twoSided_; }

private:
    uint32_t numVerts_;
    uint32_t numPolys_;
    _ZK_VEC3D_F32* verts_;
    _GDI_GEOM_POLY* polys_;
    uint32_t twoSided_;
};

class TObject3D {
public:
    // Empty name, position 0, rotation 0, scale 1, a random bright wire colour
    // and a random MeshID.
    TObject3D();
    virtual ~TObject3D();
    TObject3D(const TObject3D&) = delete;
    TObject3D& operator=(const TObject3D&) = delete;

    // OBJ3D_CLASS_GEOMETRY or OBJ3D_CLASS_LIGHT.
    virtual unsigned int GetObject3DClassType() const = 0;
    // A new outline in object space, owned by the caller (delete it); null
    // when the object has no shape or the counts exceed what memory allows.
    virtual TGDIGeometry* CreateDrawGeometry() const = 0;
    // A new render mesh, owned by the caller (ZK_Mesh_Release): positions
    // transformed as points and normals as directions by tm, or by the
    // object's Transform when tm is null. Null on failure (no shape, counts
    // beyond the limit, memory exhausted).
    virtual HZK_MESH__* CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const = 0;
    // The concrete class's name; "TObject3D" for the abstract classes.
    virtual std::u16string _GetClassName() const;

    // The property protocol: an ordered list of named, typed parameters.
    // Valid indices are 0 ... Property_GetNumProperties() - 1.
    virtual unsigned int Property_GetNumProperties() const = 0;
    // The type code of parameter i, PROP_TYPE_NONE for an invalid index.
    virtual unsigned int Property_GetType(unsigned int i) const = 0;
    // The name of parameter i, empty for an invalid index.
    virtual std::u16string Property_GetName(unsigned int i) const = 0;
    // Copies parameter i into p (sized by the type code) and returns p; null
    // for an invalid index or a null p (nothing written).
    virtual void* Property_GetValue(unsigned int i, void* p) const = 0;
    // Stores parameter i from p through the class's typed setter (same limits
    // and MeshID renewal) and returns 1; 0 for an invalid index or a null p.
    virtual unsigned int Property_SetValue(unsigned int i, const void* p) = 0;
    // The index whose name equals name exactly, or PROP_INDEX_NONE.
    virtual unsigned int Property_GetIndexByName(const char16_t* name) const;

    // Placement. The setters rebuild Transform; MeshID is not changed.
    _ZK_VEC3D_F32* GetPos(_ZK_VEC3D_F32* out) const;
    _ZK_VEC3D_F32* GetRot(_ZK_VEC3D_F32* out) const;
    _ZK_VEC3D_F32* GetScl(_ZK_VEC3D_F32* out) const;
    void SetPos(const _ZK_VEC3D_F32* pos);
    void SetRot(const _ZK_VEC3D_F32* rotDegrees);
    void SetScl(const _ZK_VEC3D_F32* scale);
    // Object to world: v' = v * Transform.
    _ZK_MAT4X4_F32* GetTransform(_ZK_MAT4X4_F32* out) const;
    // Derives position, rotation and scale from an affine matrix (divided by
    // its element (3, 3); a shear is not kept) and rebuilds Transform; 1, or 0
    // without change when element (3, 3) is 0 or the matrix is not finite.
    unsigned int SetTransform(const _ZK_MAT4X4_F32* m);

    std::u16string GetName() const { return Name; }
    // Stores a zero-terminated string; null or "" stores the empty name.
    void SetName(const char16_t* name);
    // Packed colour R | G << 8 | B << 16 | A << 24.
    unsigned int GetWireColorL() const { return WireColorL; }
    unsigned int SetWireColorL(unsigned int color);
    uint64_t GetMeshID() const { return MeshID; }

protected:
    // Transform = S * Rx * Ry * Rz with the translation row set to Pos.
    void __UpdateTransform();
    // Replaces MeshID by a new random value.
    void __UpdateCurrentMeshID();
    // Stores a shape parameter, renews MeshID and returns the stored value.
    template <class V>
    V SetShapeParam(V& field, V value) {
        field = value;
        __UpdateCurrentMeshID();
        return field;
    }
    // A draw geometry owning verts and polys (see TGDIGeometry).
    static TGDIGeometry* __CreateGDIGeometry(uint32_t numVerts, uint32_t numPolys,
                                             _ZK_VEC3D_F32* verts, _GDI_GEOM_POLY* polys,
                                             uint32_t twoSided);
    // The matrix a render mesh is built with: tm, or Transform when null.
    const _ZK_MAT4X4_F32& RenderMatrix(const _ZK_MAT4X4_F32* tm) const;

private:
    _ZK_VEC3D_F32 Pos;
    _ZK_VEC3D_F32 Rot;
    _ZK_VEC3D_F32 Scl;
    _ZK_MAT4X4_F32 Transform;
    uint32_t WireColorL;
    std::u16string Name;
    uint64_t MeshID;
};

// Base of the objects that have a shape of their own.
class TGeom_Object : public TObject3D {
public:
    unsigned int GetObject3DClassType() const override { return OBJ3D_CLASS_GEOMETRY; }
};

#endif
