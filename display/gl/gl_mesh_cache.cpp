// Vertex buffers of scene objects, cached by slot and MeshID.
#include "display/gl/gl_mesh_cache.h"

#include <algorithm>
#include <limits>

#include "foundation/hx3d.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

using torvane::display_gl::TGLDevice;

namespace {

// Faces (and polygons) converted and uploaded per piece.
constexpr uint32_t kFacesPerPiece = 8192;
// Vertices one draw call is given at most (GLsizei is 32-bit signed).
constexpr uint64_t kVerticesPerDraw = uint64_t(1) << 30;

// The whole vertex list of a sub-mesh; empty when it has none or the
// handle is invalid.
std::vector<_ZK_VEC3D_F32> ReadVerts(HZK_MESH_VF subMesh) {
    // A failed read gives the same empty list as a missing sub-mesh, so callers need only test
    // empty().
    std::vector<_ZK_VEC3D_F32> verts;
    const uint32_t n = ZK_Mesh_VF_GetNumVerts(subMesh);
    if (n == 0 || n == ZK_MESH_INVALID_COUNT) return verts;
    verts.resize(n);
    if (ZK_Mesh_VF_GetVerts(subMesh, verts.data(), 0, n) != 0) verts.clear();
    return verts;
}

// n is the length of the list the indices point into. With n = 4 the face (0, 2, 99) fails on 99,
// and (0, -1, 2) on the sign test made before the casts to size_t.
bool Inside(const _ZK_LFACE& f, size_t n) {
    return f.i0 >= 0 && f.i1 >= 0 && f.i2 >= 0 && size_t(f.i0) < n && size_t(f.i1) < n &&
           size_t(f.i2) < n;
}

// step is the largest multiple of perPrimitive within kVerticesPerDraw: 1073741823 vertices for
// triangles, 1073741824 for lines. Zero vertices make no call.
void DrawRange(TGLDevice& device, GLenum mode, uint64_t vertices, uint64_t perPrimitive) {
    // Whole primitives per call.
    const uint64_t step = kVerticesPerDraw / perPrimitive * perPrimitive;
    for (uint64_t first = 0; first < vertices; first += step)
        device.Gl().glDrawArrays(mode, GLint(first), GLsizei(std::min(step, vertices - first)));
}

} // namespace

TDX9PolygonalMesh::TDX9PolygonalMesh(TGLDevice& device, HZK_MESH__* renderMesh,
                                     const TGDIGeometry* geometry, uint64_t meshId)
    : MeshID(meshId), Device(device), WireBuffer(device), WireArray(device), TriangleBuffer(device),
      TriangleArray(device) {
    if (renderMesh != nullptr) FillTriangles(renderMesh);
    if (geometry != nullptr) FillEdges(*geometry);
    // Each fill binds its own vertex array; unbinding here keeps later attribute calls from
    // changing the last one.
    Device.Gl().glBindVertexArray(0);
}

// Every early return leaves TriangleCount at 0, so DrawTriangles does nothing. Positions and
// normals are required; a missing map list only zeroes the uvw.
void TDX9PolygonalMesh::FillTriangles(HZK_MESH__* mesh) {
    const uint32_t faces = ZK_Mesh_GetNumFaces(mesh);
    if (faces == 0 || faces == ZK_MESH_INVALID_COUNT) return;
    HZK_MESH_VF posMesh = ZK_Mesh_GetSubMeshPos(mesh);
    HZK_MESH_VF normalMesh = ZK_Mesh_GetSubMeshNormZ(mesh);
    HZK_MESH_VF mapMesh = ZK_Mesh_GetSubMeshMap(mesh, 0);
    const std::vector<_ZK_VEC3D_F32> pos = ReadVerts(posMesh);
    const std::vector<_ZK_VEC3D_F32> normals = ReadVerts(normalMesh);
    const std::vector<_ZK_VEC3D_F32> uvw = ReadVerts(mapMesh);
    if (pos.empty() || normals.empty()) return;

    TriangleArray.Bind();
    // Room for every face, as the number of bad ones is not known yet: 2 faces take 6 corners of
    // 48 bytes, 288 in all. Dropped faces leave an unused tail that TriangleCount keeps out of the
    // draw.
    if (!TriangleBuffer.Allocate(uint64_t(faces) * 3 * sizeof(_GL_TRIANGLE_VERTEX), nullptr,
                                 GL_STATIC_DRAW))
        return;
    constexpr size_t stride = sizeof(_GL_TRIANGLE_VERTEX);
    TriangleArray.FloatAttribute(0, 3, stride, offsetof(_GL_TRIANGLE_VERTEX, Position));
    TriangleArray.FloatAttribute(1, 3, stride, offsetof(_GL_TRIANGLE_VERTEX, Normal));
    TriangleArray.FloatAttribute(2, 3, stride, offsetof(_GL_TRIANGLE_VERTEX, UVW));
    TriangleArray.FloatAttribute(3, 3, stride, offsetof(_GL_TRIANGLE_VERTEX, TriangleNormal));

    std::vector<_ZK_LFACE> posFaces(kFacesPerPiece), normalFaces(kFacesPerPiece),
        mapFaces(kFacesPerPiece);
    std::vector<_GL_TRIANGLE_VERTEX> piece;
    piece.reserve(size_t(kFacesPerPiece) * 3);
    uint64_t written = 0;
    // 20000 faces go up as 8192, 8192 and 3616. A failed position or normal read ends the loop,
    // but the pieces already written stay and are counted.
    for (uint32_t first = 0; first < faces; first += kFacesPerPiece) {
        const uint32_t count = std::min(kFacesPerPiece, faces - first);
        if (ZK_Mesh_VF_GetFaces(posMesh, posFaces.data(), first, count) != 0 ||
            ZK_Mesh_VF_GetFaces(normalMesh, normalFaces.data(), first, count) != 0)
            break;
        const bool withMap =
            !uvw.empty() && ZK_Mesh_VF_GetFaces(mapMesh, mapFaces.data(), first, count) == 0;
        piece.clear();
        for (uint32_t k = 0; k < count; ++k) {
            const _ZK_LFACE& pf = posFaces[k];
            const _ZK_LFACE& nf = normalFaces[k];
            // The face lists describe the same face but index separate vertex lists, so each is
            // checked against its own.
            if (!Inside(pf, pos.size()) || !Inside(nf, normals.size())) continue;
            if (withMap && !Inside(mapFaces[k], uvw.size())) continue;
            const int32_t pi[3] = {pf.i0, pf.i1, pf.i2}, ni[3] = {nf.i0, nf.i1, nf.i2};
            // Without a map these may be left over from an earlier piece; they are used only when
            // withMap holds.
            const int32_t mi[3] = {mapFaces[k].i0, mapFaces[k].i1, mapFaces[k].i2};
            _ZK_VEC3D_F32 e1, e2, n;
            HX3DVec3Subtract_f32(&e1, &pos[size_t(pi[1])], &pos[size_t(pi[0])]);
            HX3DVec3Subtract_f32(&e2, &pos[size_t(pi[2])], &pos[size_t(pi[0])]);
            // The cross product is written to n, then normalised in place. Corners (0,0,0),
            // (1,0,0), (1,1,0) give e1 = (1,0,0), e2 = (1,1,0) and n = (0,0,1); the reverse order
            // would flip it.
            HX3DVec3Normalize_f32(&n, HX3DVec3Cross_f32(&n, &e1, &e2));
            for (int c = 0; c < 3; ++c)
                piece.push_back({pos[size_t(pi[c])], normals[size_t(ni[c])],
                                 withMap ? uvw[size_t(mi[c])] : _ZK_VEC3D_F32{0, 0, 0}, n});
        }
        // written counts corners kept, not faces read, so the pieces stay packed: if 2 of the
        // first 8192 faces are dropped, the next piece starts at corner 24570.
        TriangleBuffer.Write(size_t(written) * stride, piece.size() * stride, piece.data());
        written += piece.size();
    }
    TriangleCount = uint32_t(written / 3);
}

void TDX9PolygonalMesh::FillEdges(const TGDIGeometry& geometry) {
    uint64_t corners = 0;
    for (uint32_t p = 0; p < geometry.GetNumPolys(); ++p) corners += geometry.GetPolyNumVerts(p);
    // Each corner yields one edge, and WireLineCount holds 32 bits.
    if (corners == 0 || corners > std::numeric_limits<uint32_t>::max()) return;
    WireArray.Bind();
    if (!WireBuffer.Allocate(corners * 2 * sizeof(_ZK_VEC3D_F32), nullptr, GL_STATIC_DRAW)) return;
    WireArray.FloatAttribute(0, 3, sizeof(_ZK_VEC3D_F32), 0);

    const _ZK_VEC3D_F32* verts = geometry.GetVerts();
    std::vector<_ZK_VEC3D_F32> piece;
    piece.reserve(size_t(kFacesPerPiece) * 8);
    uint64_t written = 0;
    auto flush = [&] {
        WireBuffer.Write(size_t(written) * sizeof(_ZK_VEC3D_F32),
                         piece.size() * sizeof(_ZK_VEC3D_F32), piece.data());
        written += piece.size();
        piece.clear();
    };
    for (uint32_t p = 0; p < geometry.GetNumPolys(); ++p) {
        const _GDI_GEOM_POLY* poly = geometry.GetPoly(p);
        // The geometry keeps only polygons whose indices name its vertices.
        for (uint32_t k = 0; k < poly->NumVerts; ++k) {
            piece.push_back(verts[poly->Indices[k]]);
            // The remainder closes the outline: in a quad, k = 3 pairs P3 with index (3 + 1) % 4 =
            // 0.
            piece.push_back(verts[poly->Indices[(k + 1) % poly->NumVerts]]);
        }
        // Tested only after a whole polygon, so a piece may pass 65536 positions, and the vector
        // then grows.
        if (piece.size() >= size_t(kFacesPerPiece) * 8) flush();
    }
    flush();
    WireLineCount = uint32_t(written / 2);
}

void TDX9PolygonalMesh::DrawTriangles() const {
    if (TriangleCount == 0) return;
    TriangleArray.Bind();
    DrawRange(Device, GL_TRIANGLES, uint64_t(TriangleCount) * 3, 3);
}

void TDX9PolygonalMesh::DrawEdges() const {
    if (WireLineCount == 0) return;
    WireArray.Bind();
    DrawRange(Device, GL_LINES, uint64_t(WireLineCount) * 2, 2);
}

int __CreateDX9PolygonalMesh_From_Object3D(TGLDevice& device, const TObject3D* object,
                                           std::unique_ptr<TDX9PolygonalMesh>* out) {
    if (object == nullptr || out == nullptr) return 0;
    std::unique_ptr<TGDIGeometry> geometry(object->CreateDrawGeometry());
    _ZK_MAT4X4_F32 identity;
    HX3DMatrix4x4Identity_f32(&identity);
    HZK_MESH__* mesh = object->CreateRenderMesh(&identity);
    *out = std::make_unique<TDX9PolygonalMesh>(device, mesh, geometry.get(), object->GetMeshID());
    // The constructor has copied the mesh into the buffers by now. The geometry needs no such
    // call, as its unique_ptr frees it on return.
    if (mesh != nullptr) ZK_Mesh_Release(mesh);
    return 1;
}

void TGLMeshCache::Update(TGLDevice& device, const TScene3D* scene) {
    if (scene == nullptr) {
        entries_.clear();
        return;
    }
    const unsigned n = scene->GetNumObject3Ds();
    // Shrinking destroys the entries past the end; growing adds null ones, which are built below.
    entries_.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        const TObject3D* object = scene->GetObject3Ds(i);
        std::unique_ptr<TDX9PolygonalMesh>& entry = entries_[i];
        if (object == nullptr) {
            entry.reset();
            continue;
        }
        // Only the MeshID is compared, slot by slot. If the slots held 1 and 2 and the first
        // object goes, slot 0 finds 2 against 1 and is rebuilt.
        if (entry != nullptr && entry->GetMeshID() == object->GetMeshID()) continue;
        // The old buffers go before the new ones are allocated, so the two are not held at once.
        entry.reset();
        __CreateDX9PolygonalMesh_From_Object3D(device, object, &entry);
        ++builds_;
    }
}
