// TDX9PolygonalMesh: the device copy of one scene object's geometry for the
// hardware viewport (OpenGL vertex buffers; the name is the one the rest of
// the program knows it by), and TGLMeshCache, one such copy per object slot
// of the scene, rebuilt only when the object in the slot changes its MeshID.
//
// Two vertex buffers per object, both in the object's own space:
//   edge list:     every polygon P0 ... P(n-1) of the draw geometry gives the
//                  edges (P0, P1), (P1, P2), ..., (P(n-1), P0), two positions
//                  of 3 floats each (stride 12); WireLineCount = the number of
//                  polygon vertices;
//   triangle list: every face of the render mesh (CreateRenderMesh with the
//                  identity matrix), three corners of position, normal (the
//                  NormZ sub-mesh), uvw (map channel 0; 0 without one) and
//                  the face normal normalize(cross(p1 - p0, p2 - p0)), 3
//                  floats each (stride 48). A face naming a vertex outside
//                  its lists is left out.
// Both are uploaded in pieces, so building needs little memory beyond the
// object's own geometry; a buffer the driver has no memory for stays empty
// (nothing drawn) until the object's shape changes.
//
// Made, used and destroyed while the device's context is current;
// user-interface thread only.
#ifndef TORVANE_DISPLAY_GL_GL_MESH_CACHE_H
#define TORVANE_DISPLAY_GL_GL_MESH_CACHE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "display/gl/gl_device.h"
#include "foundation/zk_types.h"
#include "render/zk_mesh.h"

class TGDIGeometry;
class TObject3D;
class TScene3D;

// One corner of the triangle list.
struct _GL_TRIANGLE_VERTEX {
    _ZK_VEC3D_F32 Position;
    _ZK_VEC3D_F32 Normal;
    _ZK_VEC3D_F32 UVW;
    _ZK_VEC3D_F32 TriangleNormal;
};
static_assert(sizeof(_GL_TRIANGLE_VERTEX) == 48, "the triangle list's stride is 48 bytes");

class TDX9PolygonalMesh {
public:
    // Builds both buffers; renderMesh or geometry may be null (no triangles,
    // no edges). meshId is the object's MeshID they were built from.
    TDX9PolygonalMesh(torvane::display_gl::TGLDevice& device, HZK_MESH__* renderMesh,
                      const TGDIGeometry* geometry, uint64_t meshId);
    TDX9PolygonalMesh(const TDX9PolygonalMesh&) = delete;
    TDX9PolygonalMesh& operator=(const TDX9PolygonalMesh&) = delete;

    uint64_t GetMeshID() const { return MeshID; }
    uint32_t GetWireLineCount() const { return WireLineCount; }
    uint32_t GetTriangleCount() const { return TriangleCount; }

    // Draws the triangle list (TriangleCount triangles) / the edge list
    // (WireLineCount lines) with the program and states in use.
    void DrawTriangles() const;
    void DrawEdges() const;

private:
    void FillTriangles(HZK_MESH__* mesh);
    void FillEdges(const TGDIGeometry& geometry);

    uint64_t MeshID;
    torvane::display_gl::TGLDevice& Device;
    torvane::display_gl::TGLBuffer WireBuffer;
    torvane::display_gl::TGLVertexArray WireArray;
    torvane::display_gl::TGLBuffer TriangleBuffer;
    torvane::display_gl::TGLVertexArray TriangleArray;
    uint32_t WireLineCount = 0;
    uint32_t TriangleCount = 0;
};

// 0 for a null object (out untouched). Otherwise builds the object's draw
// geometry and its render mesh in object space, makes *out from both with the
// object's MeshID, releases them and returns 1.
int __CreateDX9PolygonalMesh_From_Object3D(torvane::display_gl::TGLDevice& device,
                                           const TObject3D* object,
                                           std::unique_ptr<TDX9PolygonalMesh>* out);

class TGLMeshCache {
public:
    // Brings the cache in line with scene: with no scene every entry is
    // released; otherwise one slot per object, a slot whose object is null
    // emptied, a missing entry built, an entry whose MeshID differs from its
    // object's rebuilt.
    void Update(torvane::display_gl::TGLDevice& device, const TScene3D* scene);
    // Releases every entry.
    void Clear() { entries_.clear(); }

    size_t Size() const { return entries_.size(); }
    // Entry i, or null (an empty slot or i out of range).
    const TDX9PolygonalMesh* Entry(size_t i) const {
        return i < entries_.size() ? entries_[i].get() : nullptr;
    }
    // How many entries were built so far.
    uint64_t Builds() const { return builds_; }

private:
    std::vector<std::unique_ptr<TDX9PolygonalMesh>> entries_;
    uint64_t builds_ = 0;
};

#endif
