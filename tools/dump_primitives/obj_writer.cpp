// OBJ text from render meshes.
#include "tools/dump_primitives/obj_writer.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "io/atomic_file.h"

namespace dump_primitives {

namespace {

struct TChannel {
    std::vector<_ZK_VEC3D_F32> Verts;
    std::vector<_ZK_LFACE> Faces;
};

// Copies one sub-mesh out whole. No vertices or an invalid count returns false before anything is
// resized; zero faces pass, so a mesh of bare vertices yields text without f lines.
bool ReadChannel(HZK_MESH_VF sub, TChannel& out) {
    const uint32_t nv = ZK_Mesh_VF_GetNumVerts(sub), nf = ZK_Mesh_VF_GetNumFaces(sub);
    if (nv == 0 || nv == ZK_MESH_INVALID_COUNT || nf == ZK_MESH_INVALID_COUNT) return false;
    out.Verts.resize(nv);
    out.Faces.resize(nf);
    return ZK_Mesh_VF_GetVerts(sub, out.Verts.data(), 0, nv) == ZK_MESH_OK &&
           ZK_Mesh_VF_GetFaces(sub, out.Faces.data(), 0, nf) == ZK_MESH_OK;
}

void AppendNumber(std::string& out, float v) {
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, v);
    out.push_back(' ');
    out.append(buf, result.ptr);
}

void AppendIndex(std::string& out, int32_t zeroBased) {
    char buf[16];
    // OBJ counts from 1, so index 0 is written as 1. The sum is taken in 64 bits because adding 1
    // to the largest int32_t would overflow.
    const auto result = std::to_chars(buf, buf + sizeof buf, int64_t{zeroBased} + 1);
    out.append(buf, result.ptr);
}

void AppendVerts(std::string& out, const char* keyword, const std::vector<_ZK_VEC3D_F32>& verts,
                 bool flipV) {
    for (const _ZK_VEC3D_F32& v : verts) {
        out += keyword;
        AppendNumber(out, v.x);
        // With flipV a stored v of 0.25 is written as 0.75. The subtraction can round, so a
        // flipped v may differ slightly after reading back.
        AppendNumber(out, flipV ? 1.0f - v.y : v.y);
        AppendNumber(out, v.z);
        out.push_back('\n');
    }
}

int32_t Corner(const _ZK_LFACE& f, int k) {
    return k == 0 ? f.i0 : (k == 1 ? f.i1 : f.i2);
}

} // namespace

std::string MeshToOBJ(HZK_MESH__* mesh, const std::string& name) {
    TChannel pos, map, norm;
    if (!ReadChannel(ZK_Mesh_GetSubMeshPos(mesh), pos) ||
        !ReadChannel(ZK_Mesh_GetSubMeshNormZ(mesh), norm))
        return {};
    // Only this channel may be missing. Corners then look like 1//1, keeping both slashes so that
    // the normal stays in third place.
    const bool hasMap = ReadChannel(ZK_Mesh_GetSubMeshMap(mesh, 0), map);

    std::string out = "# Torvane 3D primitive\no " + name + "\n";
    AppendVerts(out, "v", pos.Verts, false);
    if (hasMap) AppendVerts(out, "vt", map.Verts, true);
    AppendVerts(out, "vn", norm.Verts, false);
    // Face f must mean the same triangle in all three channels, since the position faces set the
    // count and f indexes the others too. The vertex indices may differ per channel, as in 1/4/2.
    for (size_t f = 0; f < pos.Faces.size(); ++f) {
        out += "f";
        for (int k = 0; k < 3; ++k) {
            out.push_back(' ');
            AppendIndex(out, Corner(pos.Faces[f], k));
            out.push_back('/');
            if (hasMap) AppendIndex(out, Corner(map.Faces[f], k));
            out.push_back('/');
            AppendIndex(out, Corner(norm.Faces[f], k));
        }
        out.push_back('\n');
    }
    return out;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    // A short fwrite makes the callback return false, so incomplete text counts as a failed write.
    return torvane::io::WriteFileAtomically(path, [&](std::FILE* f) {
        return std::fwrite(text.data(), 1, text.size(), f) == text.size();
    });
}

} // namespace dump_primitives
