// libFuzzer target for the OBJ reader: any bytes must parse and build without
// a crash, a hang or an out-of-bounds access, every index of a mesh the
// reader returns must lie inside its vertex list, and the direct read (whole,
// and cut into small pieces) must give the mesh of the build from the parsed
// file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "io/obj_build_internal.h"
#include "io/obj_parse.h"
#include "io/obj_reader.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void CheckMesh(HZK_MESH__* mesh) {
    const uint32_t faces = ZK_Mesh_GetNumFaces(mesh);
    Check(faces > 0 && faces != ZK_MESH_INVALID_COUNT);
    HZK_MESH_VF subs[3] = {ZK_Mesh_GetSubMeshPos(mesh), ZK_Mesh_GetSubMeshMap(mesh, 0),
                           ZK_Mesh_GetSubMeshNormZ(mesh)};
    std::string buf(sizeof(_ZK_LFACE) * faces, '\0');
    auto* f = reinterpret_cast<_ZK_LFACE*>(buf.data());
    for (HZK_MESH_VF sub : subs) {
        const int64_t n = ZK_Mesh_VF_GetNumVerts(sub);
        Check(n >= 1);
        Check(ZK_Mesh_VF_GetFaces(sub, f, 0, 0) == 0);
        for (uint32_t i = 0; i < faces; ++i)
            Check(f[i].i0 >= 0 && f[i].i0 < n && f[i].i1 >= 0 && f[i].i1 < n && f[i].i2 >= 0 &&
                  f[i].i2 < n);
    }
}

// Two meshes hold the same faces, vertices and index triples in the three
// sub-meshes the reader fills (null meshes are equal to each other only).
bool SameMesh(HZK_MESH__* a, HZK_MESH__* b) {
    if (a == nullptr || b == nullptr) return a == b;
    const uint32_t faces = ZK_Mesh_GetNumFaces(a);
    if (faces != ZK_Mesh_GetNumFaces(b)) return false;
    for (uint32_t k : {0u, 3u, 4u}) {
        HZK_MESH_VF sa = ZK_Mesh_GetSubMesh(a, k), sb = ZK_Mesh_GetSubMesh(b, k);
        const uint32_t n = ZK_Mesh_VF_GetNumVerts(sa);
        if (n != ZK_Mesh_VF_GetNumVerts(sb)) return false;
        std::string va(sizeof(_ZK_VEC3D_F32) * n, '\0'), vb = va;
        std::string fa(sizeof(_ZK_LFACE) * faces, '\0'), fb = fa;
        ZK_Mesh_VF_GetVerts(sa, reinterpret_cast<_ZK_VEC3D_F32*>(va.data()), 0, 0);
        ZK_Mesh_VF_GetVerts(sb, reinterpret_cast<_ZK_VEC3D_F32*>(vb.data()), 0, 0);
        ZK_Mesh_VF_GetFaces(sa, reinterpret_cast<_ZK_LFACE*>(fa.data()), 0, 0);
        ZK_Mesh_VF_GetFaces(sb, reinterpret_cast<_ZK_LFACE*>(fb.data()), 0, 0);
        if (va != vb || fa != fb) return false;
    }
    return true;
}

// 8-bit and UTF-16 text follow one grammar: the same bytes widened unit by
// unit give the same records (group names aside, which become UTF-8).
void CheckSameRecords(const _OBJ3D_BFIM_FILE* a, const _OBJ3D_BFIM_FILE* w) {
    Check((a == nullptr) == (w == nullptr));
    if (a == nullptr) return;
    Check(a->NumElements == w->NumElements);
    for (int32_t i = 0; i < a->NumElements; ++i) {
        const _OBJ3D_ELEMENT* ea = a->Elements[i];
        const _OBJ3D_ELEMENT* ew = w->Elements[i];
        Check((ea == nullptr) == (ew == nullptr));
        if (ea == nullptr) continue;
        Check(ea->Type == ew->Type);
        if (ea->Type != OBJ3D_TYPE_G)
            Check(ea->Size == ew->Size && std::memcmp(ea, ew, ea->Size) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes with their length, zero bytes included: the reader must not
    // look past the end (there is no terminating zero here).
    const char* text = size > 0 ? reinterpret_cast<const char*>(data) : "";
    _OBJ3D_BFIM_FILE* file = OBJ3D_BFIM_CreateFileFromStrA(text, int64_t(size), nullptr);
    HZK_MESH__* mesh = nullptr;
    if (Create_ZKMesh_From_BinOBJ3D(file, &mesh) == 0) CheckMesh(mesh);
    // The direct read, whole and in pieces of a few bytes.
    for (int64_t piece : {int64_t{0}, int64_t{1}, int64_t{7}}) {
        HZK_MESH__* direct = nullptr;
        const int32_t rc = piece == 0
                               ? Create_ZKMesh_From_OBJ3D_Ex_A(text, int64_t(size), 1, &direct)
                               : torvane::io::ReadObjText(text, int64_t(size), 1, piece, &direct);
        Check((rc == 0) == (direct != nullptr));
        Check(SameMesh(mesh, direct));
        if (direct != nullptr) ZK_Mesh_Release(direct);
    }
    if (mesh != nullptr) ZK_Mesh_Release(mesh);

    std::u16string wide(size, u'\0');
    for (size_t i = 0; i < size; ++i) wide[i] = data[i];
    _OBJ3D_BFIM_FILE* wfile =
        OBJ3D_BFIM_CreateFileFromStrW(size > 0 ? wide.data() : u"", int64_t(size), nullptr);
    CheckSameRecords(file, wfile);
    OBJ3D_BFIM_ReleaseFile(wfile);
    OBJ3D_BFIM_ReleaseFile(file);

    // The zero-terminated entry point reads up to the first zero byte.
    const std::string terminated(text, size);
    mesh = nullptr;
    if (Create_ZKMesh_From_OBJ3D_A(terminated.c_str(), &mesh) == 0) {
        CheckMesh(mesh);
        ZK_Mesh_Release(mesh);
    }
    return 0;
}
