// Test helpers for the OBJ reader: a mesh's contents copied out for
// comparison, the three ways of reading a text, test files, and generated
// texts.
#ifndef TORVANE_IO_OBJ_MESH_TESTUTIL_H
#define TORVANE_IO_OBJ_MESH_TESTUTIL_H

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/obj_build_internal.h"
#include "io/obj_parse.h"
#include "io/obj_reader.h"

namespace torvane::io::test {

using Face = std::array<int32_t, 3>;
using Vec = std::array<float, 3>;

// Everything the reader puts into a mesh.
struct MeshData {
    uint32_t faces = 0;
    std::vector<Vec> pos, tex, nrm;
    std::vector<Face> facePos, faceTex, faceNrm;
    uint32_t maps = 0, normX = 0, normY = 0;
    bool operator==(const MeshData&) const = default;
};

inline std::vector<Vec> Verts(HZK_MESH_VF sub) {
    std::vector<Vec> out(ZK_Mesh_VF_GetNumVerts(sub));
    static_assert(sizeof(Vec) == sizeof(_ZK_VEC3D_F32));
    EXPECT_EQ(ZK_Mesh_VF_GetVerts(sub, reinterpret_cast<_ZK_VEC3D_F32*>(out.data()), 0, 0), 0);
    return out;
}

inline std::vector<Face> Faces(HZK_MESH_VF sub) {
    std::vector<Face> out(ZK_Mesh_VF_GetNumFaces(sub));
    static_assert(sizeof(Face) == sizeof(_ZK_LFACE));
    EXPECT_EQ(ZK_Mesh_VF_GetFaces(sub, reinterpret_cast<_ZK_LFACE*>(out.data()), 0, 0), 0);
    return out;
}

inline MeshData Extract(HZK_MESH__* mesh) {
    MeshData d;
    d.faces = ZK_Mesh_GetNumFaces(mesh);
    d.pos = Verts(ZK_Mesh_GetSubMeshPos(mesh));
    d.tex = Verts(ZK_Mesh_GetSubMeshMap(mesh, 0));
    d.nrm = Verts(ZK_Mesh_GetSubMeshNormZ(mesh));
    d.facePos = Faces(ZK_Mesh_GetSubMeshPos(mesh));
    d.faceTex = Faces(ZK_Mesh_GetSubMeshMap(mesh, 0));
    d.faceNrm = Faces(ZK_Mesh_GetSubMeshNormZ(mesh));
    d.maps = ZK_Mesh_GetNumEnabledMaps(mesh);
    d.normX = ZK_Mesh_VF_GetNumVerts(ZK_Mesh_GetSubMeshNormX(mesh));
    d.normY = ZK_Mesh_VF_GetNumVerts(ZK_Mesh_GetSubMeshNormY(mesh));
    return d;
}

// The contents of a mesh a reader made (status 0), or nothing when it
// failed; the mesh is released.
inline std::optional<MeshData> Take(int32_t status, HZK_MESH__* mesh) {
    if (status != 0) {
        EXPECT_EQ(mesh, nullptr);
        return std::nullopt;
    }
    MeshData d = Extract(mesh);
    EXPECT_EQ(ZK_Mesh_Release(mesh), 0);
    return d;
}

// The reference read: parse the text into a parsed file, build from it.
template <class C>
std::optional<MeshData> ReadByParsedFile(const std::basic_string<C>& text) {
    _OBJ3D_BFIM_FILE* file = nullptr;
    if constexpr (sizeof(C) == 1)
        file = OBJ3D_BFIM_CreateFileFromStrA(text.data(), int64_t(text.size()), nullptr);
    else
        file = OBJ3D_BFIM_CreateFileFromStrW(text.data(), int64_t(text.size()), nullptr);
    HZK_MESH__* mesh = nullptr;
    const int32_t status = Create_ZKMesh_From_BinOBJ3D(file, &mesh);
    OBJ3D_BFIM_ReleaseFile(file);
    return Take(status, mesh);
}

// The direct read cut into pieces of about pieceUnits units, on threads.
template <class C>
std::optional<MeshData> ReadInPieces(const std::basic_string<C>& text, int64_t pieceUnits,
                                     uint32_t threads) {
    HZK_MESH__* mesh = nullptr;
    const int32_t status =
        ReadObjText(text.data(), int64_t(text.size()), threads, pieceUnits, &mesh);
    return Take(status, mesh);
}

inline std::string Slurp(const std::string& name) {
    std::ifstream in(std::string(TORVANE_TESTDATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void AppendNumber(std::string& s, double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::general, 7);
    s.append(buf, r.ptr);
}

// A torus of rings x sides quads, as exporters write one: positions, texture
// coordinates and faces v/vt/vn, but the normals the faces name are never
// listed. Quads wind counter-clockwise seen from outside.
inline std::string TorusWithoutNormals(int rings, int sides) {
    const double kTwoPi = 6.283185307179586;
    std::string s = "# torus\no torus\n";
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const double u = kTwoPi * i / rings, v = kTwoPi * j / sides;
            const double r = 2 + 0.5 * std::cos(v);
            s += "v ";
            AppendNumber(s, r * std::cos(u));
            s += ' ';
            AppendNumber(s, r * std::sin(u));
            s += ' ';
            AppendNumber(s, 0.5 * std::sin(v));
            s += '\n';
        }
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= sides; ++j) {
            s += "vt ";
            AppendNumber(s, double(i) / rings);
            s += ' ';
            AppendNumber(s, double(j) / sides);
            s += '\n';
        }
    auto corner = [&](int i, int j) {
        const int v = (i % rings) * sides + (j % sides) + 1;
        const int t = i * (sides + 1) + j + 1;
        s += ' ' + std::to_string(v) + '/' + std::to_string(t) + '/' + std::to_string(v);
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            s += 'f';
            corner(i, j);
            corner(i + 1, j);
            corner(i + 1, j + 1);
            corner(i, j + 1);
            s += '\n';
        }
    return s;
}

// A random text in the reader's grammar and around it: every statement kind,
// negative, forward and out-of-range indices, polygons, comments, CR LF and
// lone CR line ends, zero bytes, tabs, blank lines and junk.
inline std::string RandomObj(uint32_t seed, int statements) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    std::string s;
    int v = 0, vt = 0, vn = 0;
    auto blank = [&] { s += pick(5) == 0 ? "\t" : (pick(4) == 0 ? "  " : " "); };
    auto index = [&](int count) {
        const int k = pick(10);
        if (k == 0) return std::to_string(count + 1 + pick(3)); // beyond the list
        if (k == 1) return std::to_string(0);
        if (k < 4 && count > 0) return std::to_string(-1 - pick(count + 1)); // may reach too far
        return std::to_string(1 + pick(count + 2));
    };
    for (int n = 0; n < statements; ++n) {
        switch (pick(12)) {
        case 0:
        case 1:
        case 2:
            s += "v";
            for (int k = 0, m = 2 + pick(3); k < m; ++k) {
                blank();
                AppendNumber(s, (int(rng() % 20001) - 10000) / 1000.0);
            }
            ++v;
            break;
        case 3:
            s += "vt";
            for (int k = 0, m = pick(4); k < m; ++k) {
                blank();
                AppendNumber(s, (rng() % 1001) / 1000.0);
            }
            ++vt;
            break;
        case 4:
            s += pick(2) ? "vn" : "VN";
            for (int k = 0, m = 2 + pick(2); k < m; ++k) {
                blank();
                AppendNumber(s, (int(rng() % 2001) - 1000) / 1000.0);
            }
            ++vn;
            break;
        case 5:
        case 6:
        case 7:
        case 8: {
            s += "f";
            const int form = pick(4);
            for (int k = 0, m = 2 + pick(4); k < m; ++k) {
                blank();
                s += index(v);
                if (form == 1 || form == 3) s += '/' + index(vt);
                if (form == 2) s += "//" + index(vn);
                if (form == 3) s += '/' + index(vn);
            }
            if (pick(8) == 0) s += " x 1 2"; // an unreadable token ends the polygon
            break;
        }
        case 9:
            s += pick(2) ? "g part " + std::to_string(n) : "s " + std::to_string(pick(3));
            break;
        case 10: s += pick(2) ? "# comment f 1 2 3" : "usemtl m"; break;
        default: s += pick(2) ? "" : "\tv 1 2"; break;
        }
        if (pick(6) == 0) s += " # trailing";
        const int end = pick(10);
        s += end == 0 ? "\r\n" : end == 1 ? "\r" : end == 2 ? std::string(1, '\0') : "\n";
    }
    return s;
}

} // namespace torvane::io::test

#endif
